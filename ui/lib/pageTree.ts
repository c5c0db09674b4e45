// The page tree: page records, the trash bin, and the rebuild and serialisation of the tree.
import type { ProjectFile } from './types';

export const TRASH_BIN_ID = '__trash_bin__';
export const TRASH_BIN_TITLE = 'Trash Bin';
export const TRASH_BIN_ORDER = 99999;


/** A random id in UUID version-4 text form (not cryptographic; ids only need to be unique). */
export function generateId(): string {
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (c) => {
    const r = (Math.random() * 16) | 0;
    return (c === 'x' ? r : (r & 0x3) | 0x8).toString(16);
  });
}

export function createDocumentNode(title: string): ProjectFile {
  return {
    id: generateId(),
    title,
    content: '',
    order: -1,
    icon: 'mdi-file-outline',
    expanded: false,
    synopsis: '',
    note: '',
    state: '',
    labels: [],
    view: 'text',
    children: [],
    parentId: null,
    deletedAt: null,
    previousParentId: null,
    isStatic: false,
  };
}

export function createTrashBinNode(): ProjectFile {
  const bin = createDocumentNode(TRASH_BIN_TITLE);
  bin.id = TRASH_BIN_ID;
  bin.order = TRASH_BIN_ORDER;
  bin.icon = 'mdi-delete';
  bin.isStatic = true;
  bin.isTrashBin = true;
  return bin;
}

/** The page with the id at any depth; null for a missing or empty list, undefined when absent. */
export function findNodeById(list: ProjectFile[] | null | undefined, id: string): ProjectFile | null | undefined {
  if (!list || list.length === 0) return null;
  const direct = list.find((page) => page.id === id);
  if (direct) return direct;
  for (const page of list) {
    const found = findNodeById(page.children, id);
    if (found) return found;
  }
  return undefined;
}

/** All pages of the list and below, in pre-order. */
export function flattenNodes(list: ProjectFile[] | null | undefined): ProjectFile[] {
  const out: ProjectFile[] = [];
  const walk = (pages: ProjectFile[] | null | undefined) => {
    if (!pages) return;
    for (const page of pages) {
      out.push(page);
      walk(page.children);
    }
  };
  walk(list);
  return out;
}

const byOrder = (a: ProjectFile, b: ProjectFile) => (a.order ?? 0) - (b.order ?? 0);

function sortByOrder(list: ProjectFile[]): void {
  // a saved project comes in order: a list without a descent is what the sort would leave as it is
  for (let i = 1; i < list.length; i++) {
    if (byOrder(list[i], list[i - 1]) < 0) {
      list.sort(byOrder);
      return;
    }
  }
}

/** Marked unsaved, so the rescue is stored with its date and the next load does not rescue it again. */
function moveToTrash(page: ProjectFile, bin: ProjectFile, now: number): void {
  page.previousParentId = page.parentId || null;
  page.parentId = bin.id;
  page.deletedAt ??= now;
  page.dirty = true;
  page.parent = bin;
  bin.children.push(page);
}

/**
 * Rebuilds the tree from a flat record list in linear time, with the parent links (null at the
 * roots). Records whose parent cannot be found, and records caught in a parent cycle, are put in
 * the trash bin (made when the list has none) instead of being dropped: the next save would
 * otherwise erase them for good.
 */
export function buildNodeTree(records: ProjectFile[]): ProjectFile[] {
  return linkInOrder(records) ?? linkAnyOrder(records);
}

/**
 * The tree in one pass, when each page comes after its parent (a saved project lists its pages in
 * pre-order): a page is linked to a page before it, so no page is lost and there is no cycle.
 * Null, at the first page whose parent does not come before it.
 */
function linkInOrder(records: ProjectFile[]): ProjectFile[] | null {
  const byId = new Map<string, ProjectFile>();
  const roots: ProjectFile[] = [];
  for (const record of records) {
    record.children = [];
    const parentId = record.parentId;
    if (!parentId) {
      record.parent = null;
      roots.push(record);
    } else {
      // looked up before the page itself is listed: a page that names itself has no parent before it
      const parent = byId.get(parentId);
      if (parent === undefined) return null;
      record.parent = parent;
      parent.children.push(record);
    }
    if (!byId.has(record.id)) byId.set(record.id, record);
  }
  for (const record of records) if (record.children.length > 1) sortByOrder(record.children);
  sortByOrder(roots);
  return roots;
}

function linkAnyOrder(records: ProjectFile[]): ProjectFile[] {
  const byId = new Map<string, ProjectFile>();
  for (const record of records) {
    record.children = [];
    if (!byId.has(record.id)) byId.set(record.id, record);
  }

  const roots: ProjectFile[] = [];
  const orphans: ProjectFile[] = [];
  for (const record of records) {
    if (!record.parentId) {
      roots.push(record);
      continue;
    }
    const parent = byId.get(record.parentId);
    if (parent) parent.children.push(record);
    else orphans.push(record);
  }

  // Each record hangs below one parent, so a walk from the roots and orphans meets each at most
  // once; whatever it does not meet is part of a parent cycle (or hangs below one).
  const reached = sortAndLink(roots) + sortAndLink(orphans);
  if (reached < records.length) sortAndLink(cutCycles(records, roots, orphans, byId));

  if (orphans.length > 0) {
    let bin = roots.find((page) => page.id === TRASH_BIN_ID);
    if (!bin) {
      bin = createTrashBinNode();
      bin.dirty = true;
      bin.parent = null;
      roots.push(bin);
    }
    const now = Date.now();
    for (const orphan of orphans) {
      if (orphan === bin) continue;
      console.warn('[FileStore] Page without a reachable parent moved to the trash bin:', orphan.id, orphan.title);
      moveToTrash(orphan, bin, now);
    }
    // sorted stably as one list: the bin's own pages were in order, the rescued ones follow them
    sortByOrder(bin.children);
  }
  sortByOrder(roots);
  return roots;
}

/**
 * Links the pages below the starts to their parents and sorts their children (the starts get a
 * null parent); answers how many pages it met. A walk through a forest: each page is met once.
 */
function sortAndLink(starts: ProjectFile[]): number {
  let count = 0;
  const stack: ProjectFile[] = [];
  for (const page of starts) {
    page.parent = null;
    stack.push(page);
  }
  while (stack.length) {
    const page = stack.pop()!;
    count++;
    const children = page.children;
    if (children.length > 1) sortByOrder(children);
    for (const child of children) {
      child.parent = page;
      stack.push(child);
    }
  }
  return count;
}

/**
 * Takes each record caught in a parent cycle out of its parent's children and makes it an orphan;
 * answers the records it took out.
 */
function cutCycles(
  records: ProjectFile[],
  roots: ProjectFile[],
  orphans: ProjectFile[],
  byId: Map<string, ProjectFile>,
): ProjectFile[] {
  const reached = new Set<ProjectFile>();
  const markReached = (page: ProjectFile) => {
    const stack = [page];
    while (stack.length) {
      const next = stack.pop()!;
      if (reached.has(next)) continue;
      reached.add(next);
      for (const child of next.children) stack.push(child);
    }
  };
  for (const root of roots) markReached(root);
  for (const orphan of orphans) markReached(orphan);
  const cut: ProjectFile[] = [];
  for (const record of records) {
    if (reached.has(record)) continue;
    const parent = byId.get(record.parentId!)!;
    parent.children.splice(parent.children.indexOf(record), 1);
    cut.push(record);
    markReached(record);
  }
  for (const record of cut) orphans.push(record);
  return cut;
}

export function parseNodes(text: string): unknown {
  return JSON.parse(text);
}

/** JSON with two-space indent, leaving out "parent", "children" and "dirty" at every depth. */
export function serializeNodes(value: unknown): string {
  const plain = withoutRuntimeKeys(value);
  // a replacer is called back for every key of the project: it is left for what is not plain data
  return plain === NOT_PLAIN ? JSON.stringify(value, dropRuntimeKeys, 2) : JSON.stringify(plain, null, 2);
}

function dropRuntimeKeys(key: string, value: unknown): unknown {
  return isRuntimeKey(key) ? undefined : value;
}

export const isRuntimeKey = (key: string) => key === 'children' || key === 'parent' || key === 'dirty';

/** What withoutRuntimeKeys answers for a value that is not plain data. */
export const NOT_PLAIN: unique symbol = Symbol('not plain data');
// deeper than any project; a value this deep (or a cycle) is left to JSON.stringify itself
const PLAIN_DEPTH = 64;

/**
 * The value as JSON.stringify with the runtime keys dropped would see it, for JSON.stringify
 * without a replacer: the value itself when it holds no runtime key at any depth, else a copy
 * whose runtime keys hold undefined (left out as if absent), sharing the parts that hold none.
 * NOT_PLAIN when it holds anything but primitives, lists and plain records (a value with a JSON
 * form of its own, a class instance).
 */
export function withoutRuntimeKeys(value: unknown, depth = 0): unknown {
  if (typeof value !== 'object' || value === null) return value;
  if (depth > PLAIN_DEPTH) return NOT_PLAIN;
  if (Array.isArray(value)) {
    let copy: unknown[] | null = null;
    for (let i = 0; i < value.length; i++) {
      const item: unknown = value[i];
      const kept = withoutRuntimeKeys(item, depth + 1);
      if (kept === NOT_PLAIN) return NOT_PLAIN;
      if (kept !== item && copy === null) copy = copyOf(value, i);
      if (copy !== null) copy.push(kept);
    }
    return copy ?? value;
  }
  const prototype: unknown = Object.getPrototypeOf(value);
  if (prototype !== Object.prototype && prototype !== null) return NOT_PLAIN;
  const record = value as Record<string, unknown>;
  let copy: Record<string, unknown> | null = null;
  // for-in lists no key of the prototype here (plain records only) and makes no key list
  for (const key in record) {
    // a toJSON of its own changes what is written; "__proto__" cannot be copied by assignment
    if (key === 'toJSON' || key === '__proto__') return NOT_PLAIN;
    if (isRuntimeKey(key)) {
      // JSON.stringify leaves out a key whose value is undefined: the copy keeps the record's
      // shape, which a spread makes in one step, where a key-by-key copy builds it anew
      copy ??= { ...record };
      copy[key] = undefined;
      continue;
    }
    const item = record[key];
    if (typeof item !== 'object' || item === null) continue;
    const kept = withoutRuntimeKeys(item, depth + 1);
    if (kept === NOT_PLAIN) return NOT_PLAIN;
    if (kept !== item) {
      copy ??= { ...record };
      copy[key] = kept;
    }
  }
  return copy ?? value;
}

function copyOf(list: unknown[], count: number): unknown[] {
  const copy: unknown[] = [];
  for (let i = 0; i < count; i++) copy.push(list[i]);
  return copy;
}
