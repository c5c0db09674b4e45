// Keyboard navigation and drop placement of the page tree, apart from the components.
import type { ProjectFile } from './types';

export const TRASH_BIN_ID = '__trash_bin__';

/** The rows on screen: a pre-order walk that enters a page's children only while it is expanded. */
export function visibleRows(roots: readonly ProjectFile[]): ProjectFile[] {
  const rows: ProjectFile[] = [];
  const walk = (pages: readonly ProjectFile[]) => {
    for (const page of pages) {
      rows.push(page);
      if (page.expanded && page.children?.length) walk(page.children);
    }
  };
  walk(roots);
  return rows;
}

/** One row of the tree drawn flat: its page, depth, and the sibling lists that end below it. */
export interface TreeLine {
  page: ProjectFile;
  level: number;
  /**
   * The pages whose "after" drop strip follows this row: each is the last of its siblings and its
   * shown block (itself and its visible children) ends here. Innermost first.
   */
  closes: ProjectFile[];
}

/** The visible rows as flat lines, so that the tree can draw only the rows in view. */
export function treeLines(roots: readonly ProjectFile[]): TreeLine[] {
  const lines: TreeLine[] = [];
  const walk = (pages: readonly ProjectFile[], level: number) => {
    pages.forEach((page, i) => {
      lines.push({ page, level, closes: [] });
      // children first: a page without any is not made to track its "expanded" too
      if (page.children?.length && page.expanded) walk(page.children, level + 1);
      if (i === pages.length - 1) lines[lines.length - 1].closes.push(page);
    });
  };
  walk(roots, 0);
  return lines;
}

/** Whether two walks give the same rows: the same pages at the same depths, closing the same lists. */
export function sameLines(a: readonly TreeLine[], b: readonly TreeLine[]): boolean {
  if (a.length !== b.length) return false;
  return a.every((line, i) => {
    const other = b[i];
    return line.page === other.page && line.level === other.level && line.closes.length === other.closes.length && line.closes.every((page, k) => page === other.closes[k]);
  });
}

export type TreeKeyAction =
  | { kind: 'focus'; id: string }
  | { kind: 'expand'; page: ProjectFile }
  | { kind: 'collapse'; page: ProjectFile }
  | { kind: 'open'; page: ProjectFile }
  | { kind: 'delete'; page: ProjectFile }
  | { kind: 'none' };

export const TREE_KEYS = new Set(['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', 'Enter', 'Delete']);

export function treeKeyAction(rows: readonly ProjectFile[], focusedId: string | null, key: string): TreeKeyAction {
  const index = rows.findIndex((row) => row.id === focusedId);
  const focused = index >= 0 ? rows[index] : null;
  const hasChildren = !!focused?.children?.length;
  switch (key) {
    case 'ArrowDown':
      return index >= 0 && index + 1 < rows.length ? { kind: 'focus', id: rows[index + 1].id } : { kind: 'none' };
    case 'ArrowUp':
      return index > 0 ? { kind: 'focus', id: rows[index - 1].id } : { kind: 'none' };
    case 'ArrowRight':
      return focused && hasChildren && !focused.expanded ? { kind: 'expand', page: focused } : { kind: 'none' };
    case 'ArrowLeft':
      if (!focused) return { kind: 'none' };
      if (focused.expanded && hasChildren) return { kind: 'collapse', page: focused };
      if (focused.parentId && focused.parentId !== TRASH_BIN_ID) return { kind: 'focus', id: focused.parentId };
      return { kind: 'none' };
    case 'Enter':
      return focused ? { kind: 'open', page: focused } : { kind: 'none' };
    case 'Delete':
      return focused && !focused.isStatic && focused.id !== TRASH_BIN_ID ? { kind: 'delete', page: focused } : { kind: 'none' };
    default:
      return { kind: 'none' };
  }
}

/** After a row is deleted, the focus goes to the row now at its place, or the last row. */
export function focusAfterDelete(rowsAfter: readonly ProjectFile[], formerIndex: number): string | null {
  if (!rowsAfter.length) return null;
  return rowsAfter[Math.min(formerIndex, rowsAfter.length - 1)].id;
}

export interface PlacementStep {
  page: ProjectFile;
  parentId: string | null;
  index: number;
}

/** Where each dragged page goes when dropped on the strip before or after a row. */
export function stripPlacements(
  pages: readonly ProjectFile[],
  target: ProjectFile,
  siblings: readonly ProjectFile[],
  strip: 'before' | 'after',
): PlacementStep[] {
  let index = siblings.indexOf(target);
  const steps: PlacementStep[] = [];
  const targetParent = target.parentId || null;
  for (const page of pages) {
    if (page === target) continue;
    if (strip === 'after') index += 1;
    if ((page.parentId || null) === targetParent && page.order < index) index -= 1;
    steps.push({ page, parentId: targetParent, index });
    if (strip === 'before') index += 1;
  }
  return steps;
}

/** The drag payload: the JSON text of a list of page ids. */
export function readDragIds(data: string | null | undefined): string[] {
  if (!data) return [];
  try {
    const parsed: unknown = JSON.parse(data);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export function getThumbnailUrl(page: ProjectFile | null | undefined): string | null {
  if (!page?.imageUrl) return null;
  return page.imageUrl.replace('.png', '-thumbnail.png');
}
