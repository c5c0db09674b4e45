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

const savesStarted = new WeakMap<object, number>();

/** A save of the page was sent; a re-read begun before it must not put the older copy back. */
export function noteSaveStart(page: ProjectFile): void {
  const key = toRaw(page);
  savesStarted.set(key, (savesStarted.get(key) ?? 0) + 1);
}

const running = new WeakMap<object, Promise<unknown>>();

/** The save now sending the page; a message about the page may be that save's own echo. */
export function noteSaveRunning(page: ProjectFile, save: Promise<unknown>): void {
  const key = toRaw(page);
  running.set(key, save);
  const forget = () => {
    if (running.get(key) === save) running.delete(key);
  };
  save.then(forget, forget);
}

/** Ends when the save now sending the page has its answer (or none is running). */
export async function saveSettled(page: ProjectFile): Promise<void> {
  try {
    await running.get(toRaw(page));
  } catch {
    // the save reports its own failure
  }
}

/** What a re-read checks when its answer arrives: no edit, no save started, the same tag. */
export interface PageVersion {
  changes: number;
  saves: number;
  etag: string | null;
}

export function pageVersion(page: ProjectFile): PageVersion {
  const key = toRaw(page);
  return { changes: counters.get(key) ?? 0, saves: savesStarted.get(key) ?? 0, etag: page.etag ?? null };
}

export function sameVersion(a: PageVersion, b: PageVersion): boolean {
  return a.changes === b.changes && a.saves === b.saves && a.etag === b.etag;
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
