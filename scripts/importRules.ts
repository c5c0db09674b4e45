// The floors of the web application and the imports they may make, over a map of each file's
// imports (paths relative to the repository root). Kept free of the file system so that the
// rules are tested on small made-up trees.

export type ImportMap = Map<string, string[]>;

export interface Violation {
  file: string;
  imported: string;
  rule: string;
}

const isTest = (file: string) => /\.test\.ts$/.test(file) || file.startsWith('ui/test-support/');

/** The floor a file of ui/ stands on: its first folder, or the file's own name at the top. */
export function floorOf(file: string): string {
  const parts = file.split('/');
  return parts.length > 2 ? parts[1] : parts[1].replace(/\.[^.]+$/, '');
}

/** The store a file of ui/stores/ belongs to: `stores/files.ts`, `stores/files/…` and `stores/files.x.test.ts` are one. */
export function storeOf(file: string): string | null {
  const match = /^ui\/stores\/([^/.]+)/.exec(file);
  return match ? match[1] : null;
}

// what each floor may not reach; a floor not named here may import any floor
const FORBIDDEN: Record<string, { floors: string[]; why: string }> = {
  lib: { floors: ['services', 'stores', 'composables', 'components', 'layouts', 'pages', 'router', 'boot', 'i18n', 'App', 'main'], why: 'ui/lib is pure: it imports only ui/lib' },
  stores: { floors: ['composables', 'components', 'layouts', 'pages', 'router', 'boot', 'App', 'main'], why: 'a store takes views and boot through its ports, filled in ui/boot/composition.ts' },
};

/** Imports that cross a floor the wrong way, reach another store, or pull test helpers into the build. */
export function layerViolations(imports: ImportMap): Violation[] {
  const found: Violation[] = [];
  for (const [file, targets] of imports) {
    if (!file.startsWith('ui/')) continue;
    // a test may bring the real collaborators of what it tests; only circles are checked for it
    if (isTest(file)) continue;
    const floor = floorOf(file);
    for (const target of targets) {
      if (!target.startsWith('ui/')) continue;
      const targetFloor = floorOf(target);
      const forbidden = FORBIDDEN[floor];
      if (forbidden?.floors.includes(targetFloor)) {
        found.push({ file, imported: target, rule: forbidden.why });
        continue;
      }
      const store = storeOf(file);
      const targetStore = storeOf(target);
      if (store && targetStore && store !== targetStore) {
        found.push({ file, imported: target, rule: 'a store imports no other store: declare a port and fill it in ui/boot/composition.ts' });
        continue;
      }
      if (target.startsWith('ui/test-support/')) {
        found.push({ file, imported: target, rule: 'test helpers are for tests only' });
      }
    }
  }
  return found;
}

/** Every circle of imports, each as the files in order with the first repeated at the end. */
export function importCircles(imports: ImportMap): string[][] {
  // Tarjan's strongly connected components; each component of more than one file holds a circle
  let counter = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const onStack = new Set<string>();
  const stack: string[] = [];
  const components: string[][] = [];
  const edges = (file: string) => (imports.get(file) ?? []).filter((target) => imports.has(target));

  const visit = (file: string) => {
    index.set(file, counter);
    low.set(file, counter);
    counter += 1;
    stack.push(file);
    onStack.add(file);
    for (const target of edges(file)) {
      if (!index.has(target)) {
        visit(target);
        low.set(file, Math.min(low.get(file)!, low.get(target)!));
      } else if (onStack.has(target)) {
        low.set(file, Math.min(low.get(file)!, index.get(target)!));
      }
    }
    if (low.get(file) === index.get(file)) {
      const component: string[] = [];
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        component.push(member);
      } while (member !== file);
      if (component.length > 1 || edges(file).includes(file)) components.push(component);
    }
  };
  for (const file of [...imports.keys()].sort()) if (!index.has(file)) visit(file);

  // Views that show themselves again further down (a result card holding a prompt selector whose
  // field holds a result card) import each other as Vue's recursive components do: allowed when
  // every file of the circle is a component of the same folder.
  const recursiveViews = (component: string[]) =>
    component.every((file) => file.endsWith('.vue')) && new Set(component.map((file) => file.slice(0, file.lastIndexOf('/')))).size === 1;

  // one concrete circle through each component, from its first file by name
  return components.filter((component) => !recursiveViews(component)).map((component) => {
    const members = new Set(component);
    const start = [...component].sort()[0];
    const cameFrom = new Map<string, string>();
    const queue = [start];
    while (queue.length) {
      const file = queue.shift()!;
      for (const target of edges(file).filter((t) => members.has(t)).sort()) {
        if (target === start) {
          const path = [start];
          for (let at = file; at !== start; at = cameFrom.get(at)!) path.splice(1, 0, at);
          return [...path, start];
        }
        if (!cameFrom.has(target)) {
          cameFrom.set(target, file);
          queue.push(target);
        }
      }
    }
    return [start, start];
  });
}
