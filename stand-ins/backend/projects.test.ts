// The flat page list of a project record: pre-order, siblings by order, nothing lost.
import { describe, expect, it } from 'vitest';
import { preorder } from './projects.ts';

const ids = (files: Record<string, unknown>[]) => preorder(files).map((f) => f.id);

describe('page order of a project record', () => {
  it.each([
    ['parents before children, siblings by order', [{ id: 'c', parentId: 'a', order: 1 }, { id: 'b', order: 1 }, { id: 'a', order: 0 }, { id: 'd', parentId: 'a', order: 0 }], ['a', 'd', 'c', 'b']],
    ['a missing order counts as 0, ties keep their order', [{ id: 'x', order: 0 }, { id: 'y' }, { id: 'z', order: -1 }], ['z', 'x', 'y']],
    ['a page whose parent is gone comes last', [{ id: 'lost', parentId: 'nobody' }, { id: 'root' }], ['root', 'lost']],
    ['pages in a parent loop are kept', [{ id: 'p', parentId: 'q' }, { id: 'q', parentId: 'p' }, { id: 'self', parentId: 'self' }], ['p', 'q', 'self']],
  ])('%s', (_what, files, expected) => {
    expect(ids(files)).toEqual(expected);
  });
});
