import { describe, expect, it, vi } from 'vitest';
import {
  TRASH_BIN_ID,
  buildNodeTree,
  createDocumentNode,
  createTrashBinNode,
  findNodeById,
  flattenNodes,
  generateId,
  parseNodes,
  serializeNodes,
} from './pageTree';
import type { ProjectFile } from './types';

type Spec = { id: string; parentId?: string | null; order?: number | null };

function records(specs: Spec[]): ProjectFile[] {
  return specs.map((s) => ({ ...createDocumentNode(s.id), id: s.id, parentId: s.parentId ?? null, order: s.order as number }));
}

/** "Root(Child, Child(Grandchild))" form of a tree, by id. */
function shape(list: ProjectFile[]): string {
  return list.map((p) => (p.children.length ? `${p.id}(${shape(p.children)})` : p.id)).join(', ');
}

describe('generateId', () => {
  it('has the version-4 text form', () => {
    for (let i = 0; i < 200; i++) {
      const id = generateId();
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      expect([id[8], id[13], id[18], id[23], id[14]]).toEqual(['-', '-', '-', '-', '4']);
    }
    expect(new Set(Array.from({ length: 100 }, generateId)).size).toBe(100);
  });
});

describe('page records', () => {
  it('a new page has the documented defaults in order', () => {
    const page = createDocumentNode('Chapter 1');
    expect(Object.keys(page)).toEqual([
      'id', 'title', 'content', 'order', 'icon', 'expanded', 'synopsis', 'note', 'state', 'labels', 'view',
      'children', 'parentId', 'deletedAt', 'previousParentId', 'isStatic',
    ]);
    expect(page).toMatchObject({
      title: 'Chapter 1', content: '', order: -1, icon: 'mdi-file-outline', expanded: false, synopsis: '', note: '',
      state: '', labels: [], view: 'text', children: [], parentId: null, deletedAt: null, previousParentId: null,
      isStatic: false,
    });
    expect(page.settings).toBeUndefined();
  });

  it('the trash bin is a static page with the reserved id', () => {
    expect(createTrashBinNode()).toMatchObject({
      id: '__trash_bin__', title: 'Trash Bin', order: 99999, icon: 'mdi-delete', isStatic: true, isTrashBin: true,
    });
  });
});

describe('findNodeById and flattenNodes', () => {
  const tree = buildNodeTree(records([{ id: 'a' }, { id: 'b', parentId: 'a' }, { id: 'c', parentId: 'b' }, { id: 'd' }]));
  it.each([
    ['a root', tree, 'd', 'd'],
    ['a deep page', tree, 'c', 'c'],
    ['an absent id', tree, 'zz', undefined],
    ['an empty list', [], 'a', null],
    ['a missing list', null, 'a', null],
  ])('%s', (_name, list, id, expected) => {
    const found = findNodeById(list as ProjectFile[] | null, id);
    expect(found === null || found === undefined ? found : found.id).toBe(expected);
  });

  it('flattens in pre-order', () => {
    expect(flattenNodes(tree).map((p) => p.id)).toEqual(['a', 'b', 'c', 'd']);
  });
});

describe('buildNodeTree', () => {
  it.each<[string, Spec[], string]>([
    [
      'sorts roots and children by order, stably, missing order as 0',
      [
        { id: 'Alpha', order: 2 },
        { id: 'Bravo' },
        { id: 'Charlie', parentId: 'Alpha', order: 1 },
        { id: 'Delta', parentId: 'Alpha', order: 1 },
      ],
      'Bravo, Alpha(Charlie, Delta)',
    ],
    ['empty-text parent id is a root', [{ id: 'a', parentId: '' }, { id: 'b', parentId: 'a' }], 'a(b)'],
    ['a child listed before its parent', [{ id: 'c', parentId: 'p' }, { id: 'p' }], 'p(c)'],
    ['null order counts as 0', [{ id: 'x', order: 1 }, { id: 'y', order: null }], 'y, x'],
    [
      'a child listed before its parent after pages listed in order',
      [{ id: 'a' }, { id: 'b', parentId: 'a', order: 1 }, { id: 'c', parentId: 'a', order: 1 }, { id: 'd', parentId: 'e' }, { id: 'e', parentId: 'a', order: 0 }],
      'a(e(d), b, c)',
    ],
    ['children listed after their parent in the reverse of their order', [{ id: 'a' }, { id: 'b', parentId: 'a', order: 2 }, { id: 'c', parentId: 'a', order: 1 }], 'a(c, b)'],
    ['an id listed twice: its children go below the first', [{ id: 'p' }, { id: 'p' }, { id: 'c', parentId: 'p' }], 'p(c), p'],
    ['a page naming as parent its own id listed before it', [{ id: 'x' }, { id: 'x', parentId: 'x' }], 'x(x)'],
  ])('%s', (_name, specs, expected) => {
    expect(shape(buildNodeTree(records(specs)))).toBe(expected);
  });

  it.each<[string, Spec[]]>([
    ['each listed after its parent', [{ id: 'a' }, { id: 'b', parentId: 'a' }, { id: 'c', parentId: 'b' }, { id: 'd', parentId: 'a', order: -1 }, { id: 'e' }]],
    ['some listed before their parent', [{ id: 'c', parentId: 'b' }, { id: 'a' }, { id: 'b', parentId: 'a' }, { id: 'd', parentId: 'a' }, { id: 'e' }]],
  ])('links each page to the page whose children it is among, %s', (_name, specs) => {
    const tree = buildNodeTree(records(specs));
    expect(tree.map((p) => p.parent)).toEqual(tree.map(() => null));
    const pages = flattenNodes(tree);
    expect(pages).toHaveLength(specs.length);
    for (const page of pages) for (const child of page.children) expect(child.parent).toBe(page);
  });

  it('discards stale children lists', () => {
    const list = records([{ id: 'a' }]);
    list[0].children = [createDocumentNode('ghost')];
    expect(shape(buildNodeTree(list))).toBe('a');
  });

  it.each<[string, Spec[], string, string[]]>([
    [
      'a page whose parent is missing goes to the existing trash bin with its children',
      [{ id: TRASH_BIN_ID, order: 99999 }, { id: 'root' }, { id: 'Echo', parentId: 'gone' }, { id: 'EchoKid', parentId: 'Echo' }],
      `root, ${TRASH_BIN_ID}(Echo(EchoKid))`,
      ['Echo'],
    ],
    [
      'a rescued page takes its place by order among the pages already in the trash bin',
      [{ id: TRASH_BIN_ID, order: 99999 }, { id: 'old', parentId: TRASH_BIN_ID, order: 5 }, { id: 'Echo', parentId: 'gone', order: 1 }],
      `${TRASH_BIN_ID}(Echo, old)`,
      ['Echo'],
    ],
    [
      'a page that names itself as parent is rescued, no endless loop',
      [{ id: 'root' }, { id: 'self', parentId: 'self' }],
      `root, ${TRASH_BIN_ID}(self)`,
      ['self'],
    ],
    [
      'a parent cycle is broken at its first listed page',
      [{ id: 'root' }, { id: 'x', parentId: 'y' }, { id: 'y', parentId: 'x' }, { id: 'z', parentId: 'y' }],
      `root, ${TRASH_BIN_ID}(x(y(z)))`,
      ['x'],
    ],
  ])('%s', (_name, specs, expected, rescued) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const list = records(specs);
    const tree = buildNodeTree(list);
    expect(shape(tree)).toBe(expected);
    for (const id of rescued) {
      const page = list.find((p) => p.id === id)!;
      expect(page.parentId).toBe(TRASH_BIN_ID);
      expect(page.deletedAt).toEqual(expect.any(Number));
    }
    expect(flattenNodes(tree)).toHaveLength(new Set([...list.map((p) => p.id), TRASH_BIN_ID]).size);
    expect(warn).toHaveBeenCalledTimes(rescued.length);
    expect(String(warn.mock.calls[0][0])).toContain('[FileStore]');
    warn.mockRestore();
  });

  it('keeps where a rescued page came from and makes a trash bin when there is none', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const list = records([{ id: 'root' }, { id: 'lost', parentId: 'gone' }]);
    const tree = buildNodeTree(list);
    expect(tree.map((p) => p.id)).toEqual(['root', TRASH_BIN_ID]);
    expect(tree[1].isTrashBin).toBe(true);
    expect(list[1].previousParentId).toBe('gone');
    vi.restoreAllMocks();
  });

  it('links each page to its parent: the roots and a new trash bin to none, a rescued page to the bin', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const list = records([{ id: 'a' }, { id: 'b', parentId: 'a' }, { id: 'c', parentId: 'b' }, { id: 'lost', parentId: 'gone' }, { id: 'x', parentId: 'x' }]);
    const tree = buildNodeTree(list);
    const byId = (id: string) => flattenNodes(tree).find((p) => p.id === id)!;
    expect(tree.map((p) => p.id)).toEqual(['a', TRASH_BIN_ID]);
    expect(tree.map((p) => p.parent)).toEqual([null, null]);
    expect(byId('b').parent).toBe(byId('a'));
    expect(byId('c').parent).toBe(byId('b'));
    expect(byId('lost').parent).toBe(tree[1]);
    expect(byId('x').parent).toBe(tree[1]);
    vi.restoreAllMocks();
  });

  it('builds a list in order as it builds the same list with a page at its end that comes before its parent', () => {
    let seed = 5;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let round = 0; round < 200; round++) {
      // each page below one listed before it, ids sometimes listed twice, orders often equal
      const specs: Spec[] = [];
      const count = 1 + Math.floor(random() * 40);
      for (let i = 0; i < count; i++) {
        const id = random() < 0.1 && i > 0 ? specs[Math.floor(random() * i)].id : `p${i}`;
        const parentId = i > 0 && random() < 0.7 ? specs[Math.floor(random() * i)].id : null;
        specs.push({ id, parentId, order: random() < 0.2 ? null : Math.floor(random() * 4) });
      }
      const inOrder = shape(buildNodeTree(records(specs)));
      const late = [...specs, { id: 'late', parentId: 'later', order: 9 }, { id: 'later', order: 9 }];
      expect(shape(buildNodeTree(records(late))), `round ${round}`).toBe(`${inOrder}, later(late)`);
    }
  });

  it('stays linear on a deep chain', () => {
    const n = 20000;
    const list = records(Array.from({ length: n }, (_, i) => ({ id: `p${i}`, parentId: i ? `p${i - 1}` : null })));
    const tree = buildNodeTree(list);
    expect(tree).toHaveLength(1);
    expect(flattenNodes([list[n - 2]]).map((p) => p.id)).toEqual([`p${n - 2}`, `p${n - 1}`]);
  });
});

describe('serializeNodes and parseNodes', () => {
  // what the text must be: JSON.stringify with the runtime keys dropped by a replacer
  const expected = (value: unknown) =>
    JSON.stringify(value, (key: string, v: unknown) => (['parent', 'children', 'dirty'].includes(key) ? undefined : v), 2);
  class Tagged {
    children = ['dropped'];
    kept = 1;
  }
  class Stamp {
    children = 1;
    toJSON() {
      return 'stamp';
    }
  }
  const page = () => ({ ...createDocumentNode('P'), dirty: true, parent: null });
  it.each<[string, () => unknown]>([
    ['pages with runtime keys in nested records and lists', () => ({ files: [page(), { settings: { children: 1, list: [{ dirty: 1, keep: [] }] } }] })],
    ['a date', () => ({ at: new Date(0), children: 1 })],
    ['a record with a toJSON of its own', () => ({ own: { toJSON: () => ({ children: 1, keep: 2 }) }, children: 1 })],
    ['a class instance', () => ({ page: page(), tagged: new Tagged() })],
    ['a class instance with a JSON form', () => ({ stamp: new Stamp(), children: 1 })],
    ['a "__proto__" key read from a file', () => JSON.parse('{"__proto__": {"children": 1, "keep": 2}, "dirty": true}')],
    ['holes, undefined, functions and symbols', () => ({ list: [1, , undefined, () => 1, Symbol('s')], skip: undefined, run: () => 1 })],
    ['a nesting deeper than any project', () => Array.from({ length: 100 }).reduce<unknown>((inner) => ({ inner, children: [] }), { leaf: 'x' })],
    ['primitives at the top', () => 'text "quoted"'],
  ])('writes %s as JSON.stringify with those keys dropped would', (_name, make) => {
    const value = make();
    const text = expected(value);
    expect(serializeNodes(value)).toBe(text);
  });

  it('leaves the value it writes as it was', () => {
    const value = { files: [page()], settings: { nested: { dirty: 1 } } };
    const before = JSON.stringify(value);
    serializeNodes(value);
    expect(JSON.stringify(value)).toBe(before);
    expect(value.files[0].children).toEqual([]);
  });

  it('still refuses a cycle that no runtime key breaks', () => {
    const value: Record<string, unknown> = { children: [] };
    value.self = { back: value };
    expect(() => serializeNodes(value)).toThrow(TypeError);
  });

  it('drops parent, children and dirty at every depth with a two-space indent', () => {
    const page = { ...createDocumentNode('A'), dirty: true };
    const child = { ...createDocumentNode('B'), parent: page };
    page.children = [child];
    const record = {
      projectName: 'P',
      data: { files: [page, child], note: undefined, empty: null },
      userSettings: { tabs: [], children: ['not a page, still left out'], nested: { dirty: 1, keep: 2 } },
    };
    const text = serializeNodes(record);
    expect(text).not.toMatch(/"(parent|children|dirty)"/);
    expect(text.split('\n')[1]).toBe('  "projectName": "P",');
    const back = parseNodes(text) as typeof record;
    expect(back.data.files.map((f) => f.title)).toEqual(['A', 'B']);
    expect(back.data).toEqual({ files: expect.any(Array), empty: null });
    expect(back.userSettings).toEqual({ tabs: [], nested: { keep: 2 } });
    expect(Object.keys(back.data.files[0])).toEqual(Object.keys(page).filter((k) => !['children', 'dirty'].includes(k)));
  });
});
