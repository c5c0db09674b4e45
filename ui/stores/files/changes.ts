// A change counter per page. A save remembers the counters of the pages it writes and afterwards
// clears `dirty` only on pages whose counter has not moved: an edit made while the save was
// running keeps its page dirty for the next save.
import { toRaw } from 'vue';
import type { ProjectFile } from '../../lib/types';

const counters = new WeakMap<object, number>();

export function noteChange(page: ProjectFile): void {
  const key = toRaw(page);
  counters.set(key, (counters.get(key) ?? 0) + 1);
}

export function changeCount(page: ProjectFile): number {
  return counters.get(toRaw(page)) ?? 0;
}

export type DirtySnapshot = Map<ProjectFile, number>;

export function snapshotDirty(pages: ProjectFile[]): DirtySnapshot {
  return new Map(pages.map((page) => [page, changeCount(page)]));
}

/** Clears `dirty` on the pages of the snapshot that did not change since it was taken. */
export function clearUnchanged(snapshot: DirtySnapshot): void {
  for (const [page, count] of snapshot) {
    if (changeCount(page) === count) page.dirty = false;
  }
}
