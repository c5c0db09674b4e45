// What the agent changed in the project during one batch of tool calls, so that one step undoes it.
import type { ProjectFile } from '../types';

export interface PageState {
  content: string;
  synopsis: string;
}

export type ProjectSnapshot = Map<string, PageState>;

export interface AgentChange {
  /** Pages that existed before, with what they held then. */
  changed: { id: string; title: string; before: PageState }[];
  /** Pages the batch created. */
  created: { id: string; title: string }[];
}

const stateOf = (page: ProjectFile): PageState => ({ content: page.content ?? '', synopsis: page.synopsis ?? '' });

export function takeSnapshot(pages: ProjectFile[]): ProjectSnapshot {
  return new Map(pages.map((p) => [p.id, stateOf(p)]));
}

/** Null when nothing changed. */
export function changesSince(before: ProjectSnapshot, pages: ProjectFile[]): AgentChange | null {
  const change: AgentChange = { changed: [], created: [] };
  for (const page of pages) {
    const was = before.get(page.id);
    if (!was) change.created.push({ id: page.id, title: page.title });
    else {
      const now = stateOf(page);
      if (now.content !== was.content || now.synopsis !== was.synopsis) change.changed.push({ id: page.id, title: page.title, before: was });
    }
  }
  return change.changed.length || change.created.length ? change : null;
}
