import { describe, expect, it } from 'vitest';
import { createDocumentNode } from './pageTree';
import type { ProjectFile } from './types';
import { TRASH_BIN_ID, focusAfterDelete, getThumbnailUrl, readDragIds, sameLines, stripPlacements, treeKeyAction, treeLines, visibleRows } from './fileTree';
import { treeFixture } from '../test-support/filesTree';

function page(id: string, parentId: string | null, order: number, extra: Partial<ProjectFile> = {}): ProjectFile {
  return { ...createDocumentNode(id), id, title: id, parentId, order, ...extra };
}

/** A, B (expanded: B1, B2), C, and the trash bin holding T. */
function fixture() {
  const f = treeFixture();
  f.load([
    page('A', null, 0),
    page('B', null, 1, { expanded: true }),
    page('B1', 'B', 0),
    page('B2', 'B', 1),
    page('C', null, 2),
    page(TRASH_BIN_ID, null, 99999, { isTrashBin: true, isStatic: true, title: 'Trash' }),
    page('T', TRASH_BIN_ID, 0, { deletedAt: 1 }),
  ]);
  return f;
}

describe('keyboard navigation of the tree', () => {
  const ids = (rows: ProjectFile[]) => rows.map((r) => r.id);

  it('shows the children of expanded pages only', () => {
    expect(ids(visibleRows(fixture().state.files))).toEqual(['A', 'B', 'B1', 'B2', 'C', TRASH_BIN_ID]);
  });

  it.each([
    ['ArrowDown', 'B2', { kind: 'focus', id: 'C' }],
    ['ArrowDown', TRASH_BIN_ID, { kind: 'none' }],
    ['ArrowUp', 'A', { kind: 'none' }],
    ['ArrowUp', 'B1', { kind: 'focus', id: 'B' }],
    ['ArrowLeft', 'B1', { kind: 'focus', id: 'B' }],
    ['ArrowLeft', 'A', { kind: 'none' }],
    ['Delete', TRASH_BIN_ID, { kind: 'none' }],
  ])('%s on %s', (key, focused, expected) => {
    const rows = visibleRows(fixture().state.files);
    expect(treeKeyAction(rows, focused, key)).toEqual(expected);
  });

  it('collapses an expanded page, expands a collapsed one, and never focuses the bin from its pages', () => {
    const f = fixture();
    const bin = f.read.getFile(TRASH_BIN_ID)!;
    bin.expanded = true;
    const rows = visibleRows(f.state.files);
    expect(treeKeyAction(rows, 'B', 'ArrowLeft')).toMatchObject({ kind: 'collapse', page: { id: 'B' } });
    expect(treeKeyAction(rows, 'T', 'ArrowLeft')).toEqual({ kind: 'none' });
    bin.expanded = false;
    expect(treeKeyAction(visibleRows(f.state.files), TRASH_BIN_ID, 'ArrowRight')).toMatchObject({ kind: 'expand' });
  });

  it('moves the focus after a delete to the row that took the place, or the last row', () => {
    const rows = visibleRows(fixture().state.files);
    expect(focusAfterDelete(rows.slice(0, 2), 5)).toBe('B');
    expect(focusAfterDelete(rows, 2)).toBe('B1');
    expect(focusAfterDelete([], 0)).toBeNull();
  });
});

describe('the tree drawn flat', () => {
  const shown = (f: ReturnType<typeof fixture>) =>
    treeLines(f.state.files).map((line) => [line.page.id, line.level, line.closes.map((p) => p.id)]);

  it.each([
    [
      'the bin collapsed',
      false,
      [['A', 0, []], ['B', 0, []], ['B1', 1, []], ['B2', 1, ['B2']], ['C', 0, []], [TRASH_BIN_ID, 0, [TRASH_BIN_ID]]],
    ],
    [
      'the bin open: its last page ends both lists',
      true,
      [['A', 0, []], ['B', 0, []], ['B1', 1, []], ['B2', 1, ['B2']], ['C', 0, []], [TRASH_BIN_ID, 0, []], ['T', 1, ['T', TRASH_BIN_ID]]],
    ],
  ])('gives each shown row its depth and the lists that end below it, %s', (_, binOpen, expected) => {
    const f = fixture();
    f.read.getFile(TRASH_BIN_ID)!.expanded = binOpen;
    expect(shown(f)).toEqual(expected);
    expect(treeLines(f.state.files).map((line) => line.page)).toEqual(visibleRows(f.state.files));
  });

  // a walk that tells the tree changed must see every change that moves a row or its drop strips
  it.each<[string, (f: ReturnType<typeof fixture>) => void, boolean]>([
    ['nothing changed', () => {}, true],
    ['a page renamed', (f) => (f.read.getFile('A')!.title = 'Renamed'), true],
    ['a folder collapsed', (f) => (f.read.getFile('B')!.expanded = false), false],
    ['the bin opened', (f) => (f.read.getFile(TRASH_BIN_ID)!.expanded = true), false],
    ['two pages swapped', (f) => f.state.files.splice(0, 2, f.state.files[1], f.state.files[0]), false],
    ['a child moved up a level', (f) => f.state.files.splice(2, 0, f.read.getFile('B')!.children.pop()!), false],
    [
      'a child put in place of another',
      (f) => f.read.getFile('B')!.children.splice(0, 1, page('B0', 'B', 0)),
      false,
    ],
    ['the last child dropped, so that the one before closes the list', (f) => void f.read.getFile('B')!.children.pop(), false],
  ])('sees the same lines again: %s', (_, change, same) => {
    const f = fixture();
    const before = treeLines(f.state.files);
    change(f);
    expect(sameLines(before, treeLines(f.state.files))).toBe(same);
  });
});

describe('dropping on a strip', () => {
  function drop(title: string, target: string, strip: 'before' | 'after') {
    const f = fixture();
    const moved = f.read.getFile(title)!;
    const to = f.read.getFile(target)!;
    const siblings = to.parentId ? f.read.getFile(to.parentId)!.children! : f.state.files;
    for (const step of stripPlacements([moved], to, siblings, strip)) f.ops.setParent(step.page, step.parentId, step.index);
    return f;
  }
  const rootTitles = (f: ReturnType<typeof fixture>) => f.state.files.map((p) => p.id);

  it.each([
    ['A', 'C', 'after', ['B', 'C', 'A', TRASH_BIN_ID]],
    ['A', 'C', 'before', ['B', 'A', 'C', TRASH_BIN_ID]],
    ['C', 'A', 'before', ['C', 'A', 'B', TRASH_BIN_ID]],
  ] as const)('%s onto the %s strip %s gives %j', (moved, target, strip, expected) => {
    expect(rootTitles(drop(moved, target, strip))).toEqual(expected);
  });

  it('makes a page the first child when dropped before the first child', () => {
    const f = drop('A', 'B1', 'before');
    expect(f.read.getFile('B')!.children!.map((p) => p.id)).toEqual(['A', 'B1', 'B2']);
    expect(rootTitles(f)).toEqual(['B', 'C', TRASH_BIN_ID]);
  });
});

describe('small helpers', () => {
  it.each([
    ['https://x/a.png', 'https://x/a-thumbnail.png'],
    ['https://x/a.png/b.png', 'https://x/a-thumbnail.png/b.png'],
    ['https://x/a.jpg', 'https://x/a.jpg'],
  ])('thumbnail of %s', (imageUrl, expected) => {
    expect(getThumbnailUrl(page('p', null, 0, { imageUrl }))).toBe(expected);
  });

  it.each([
    ['["a","b"]', ['a', 'b']],
    ['not json', []],
    ['{"id":"a"}', []],
    ['[1,"a"]', ['a']],
    [null, []],
  ])('reads the drag payload %j', (data, expected) => {
    expect(readDragIds(data)).toEqual(expected);
  });
});
