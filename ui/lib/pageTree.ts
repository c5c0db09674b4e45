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

function sortByOrder(list: ProjectFile[]): void {
  list.sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
}

/** Marked unsaved, so the rescue is stored with its date and the next load does not rescue it again. */
function moveToTrash(page: ProjectFile, bin: ProjectFile, now: number): void {
  page.previousParentId = page.parentId || null;
  page.parentId = bin.id;
  page.deletedAt ??= now;
  page.dirty = true;
  bin.children.push(page);
}

/**
 * Rebuilds the tree from a flat record list in linear time. Records whose parent
 * cannot be found, and records caught in a parent cycle, are put in the trash bin
 * (made when the list has none) instead of being dropped: the next save would
 * otherwise erase them for good. Parent links are not set here.
 */
export function buildNodeTree(records: ProjectFile[]): ProjectFile[] {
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
  if (countReached(roots) + countReached(orphans) < records.length) cutCycles(records, roots, orphans, byId);

  if (orphans.length > 0) {
    let bin = roots.find((page) => page.id === TRASH_BIN_ID);
    if (!bin) {
      bin = createTrashBinNode();
      bin.dirty = true;
      roots.push(bin);
    }
    const now = Date.now();
    for (const orphan of orphans) {
      if (orphan === bin) continue;
      console.warn('[FileStore] Page without a reachable parent moved to the trash bin:', orphan.id, orphan.title);
      moveToTrash(orphan, bin, now);
    }
  }

  // the cycles are cut: a forest now, so the walk needs no record of what it saw
  sortByOrder(roots);
  const stack = [...roots];
  while (stack.length) {
    const page = stack.pop()!;
    if (page.children.length > 1) sortByOrder(page.children);
    for (const child of page.children) stack.push(child);
  }
  return roots;
}

function countReached(starts: ProjectFile[]): number {
  let count = 0;
  const stack = [...starts];
  while (stack.length) {
    const next = stack.pop()!;
    count++;
    for (const child of next.children) stack.push(child);
  }
  return count;
}

/** Takes each record caught in a parent cycle out of its parent's children and makes it an orphan. */
function cutCycles(
  records: ProjectFile[],
  roots: ProjectFile[],
  orphans: ProjectFile[],
  byId: Map<string, ProjectFile>,
): void {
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
  for (const record of records) {
    if (reached.has(record)) continue;
    const parent = byId.get(record.parentId!)!;
    parent.children.splice(parent.children.indexOf(record), 1);
    orphans.push(record);
    markReached(record);
  }
}

export function parseNodes(text: string): unknown {
  return JSON.parse(text);
}

/** JSON with two-space indent, leaving out "parent", "children" and "dirty" at every depth. */
export function serializeNodes(value: unknown): string {
  return JSON.stringify(value, dropRuntimeKeys, 2);
}

function dropRuntimeKeys(key: string, value: unknown): unknown {
  // called for every key of the project: plain comparisons cost less than a set lookup
  return key === 'children' || key === 'parent' || key === 'dirty' ? undefined : value;
}
