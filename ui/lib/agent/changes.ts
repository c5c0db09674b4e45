// What the agent's own tool calls changed, call by call, and how one reply's changes are taken
// back without touching what anybody else wrote since: the writer's typing, an accepted
// proposal, or a later reply of the agent.
import { countOccurrences, replaceOnce } from './editText';

export type PageField = 'content' | 'synopsis';

/** One call's change of one page field. */
export interface PageEdit {
  pageId: string;
  title: string;
  field: PageField;
  /** The field as the call found it and as it left it. */
  before: string;
  after: string;
  /** The passage that the call replaced, and what it put there. */
  passage?: { before: string; after: string };
  /** The call made the page. */
  created?: boolean;
}

export interface NotUndone {
  title: string;
  reason: string;
}

/** What one reply's calls changed, and, once undone, what could not be taken back. */
export interface ReplyChanges {
  edits: PageEdit[];
  undone?: { notUndone: NotUndone[] };
}

export interface UndoPlan {
  writes: { pageId: string; field: PageField; value: string }[];
  removals: string[];
  notUndone: NotUndone[];
}

export const CHANGED_SINCE = 'its text was changed since the agent edited it';
export const FOUND_TWICE = "the agent's text is now found more than once";
export const PAGE_GONE = 'the page no longer exists';
export const KEPT_PAGE = 'the page was changed since the agent made it, so it was kept';

/**
 * The steps that take back one reply's edits, latest first. A field that still holds the
 * agent's version gets the earlier one back; otherwise only the agent's passage is reverted,
 * when it is still found unchanged and once. Anything else is left alone and named.
 */
export function planUndo(edits: PageEdit[], read: (pageId: string, field: PageField) => string | null): UndoPlan {
  const plan: UndoPlan = { writes: [], removals: [], notUndone: [] };
  const planned = new Map<string, string | null>();
  const current = (e: PageEdit) => {
    const key = e.pageId + '\u0000' + e.field;
    return planned.has(key) ? planned.get(key)! : read(e.pageId, e.field);
  };
  const write = (e: PageEdit, value: string) => {
    planned.set(e.pageId + '\u0000' + e.field, value);
    plan.writes.push({ pageId: e.pageId, field: e.field, value });
  };
  const fail = (e: PageEdit, reason: string) => {
    if (!plan.notUndone.some((n) => n.title === e.title && n.reason === reason)) plan.notUndone.push({ title: e.title, reason });
  };

  for (const edit of [...edits].reverse()) {
    const now = current(edit);
    if (edit.created) {
      // a page that is gone already needs nothing more
      if (now === null) continue;
      if (now === edit.after) {
        plan.removals.push(edit.pageId);
        planned.set(edit.pageId + '\u0000' + edit.field, null);
      } else fail(edit, KEPT_PAGE);
      continue;
    }
    if (now === null) fail(edit, PAGE_GONE);
    else if (now === edit.after) write(edit, edit.before);
    else if (!edit.passage) fail(edit, CHANGED_SINCE);
    else {
      const found = countOccurrences(now, edit.passage.after);
      if (found === 1) write(edit, replaceOnce(now, edit.passage.after, edit.passage.before));
      else fail(edit, found === 0 ? CHANGED_SINCE : FOUND_TWICE);
    }
  }
  return plan;
}

/** The titles of the pages a reply changed, each once, in the order first changed. */
export function changedTitles(changes: ReplyChanges): string[] {
  return [...new Set(changes.edits.map((e) => e.title))];
}
