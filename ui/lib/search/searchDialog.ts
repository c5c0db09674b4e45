// The search dialog's matching: literal, case-insensitive, over titles, texts, synopses and notes.
// Page texts come from shared projects, files and AI output, so every piece is escaped before the
// highlight spans are added.
import type { ProjectFile } from '../types';
import { stripHtmlTags } from '../text/strings';

export interface SearchDialogEntry {
  file: ProjectFile;
  /** HTML: escaped text with the matches in span.highlight */
  annotation: string;
}

export interface SearchDialogGroups {
  titles: SearchDialogEntry[];
  texts: SearchDialogEntry[];
  synopses: SearchDialogEntry[];
  notes: SearchDialogEntry[];
}

export const GROUP_LIMIT = 10;
const SNIPPET_MARGIN = 20;

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', '#39': "'" };

/** Page text as the writer reads it: the editor stores "&" as "&amp;" and so on. */
export function pageText(html: string): string {
  return stripHtmlTags(html).replace(/&(amp|lt|gt|quot|apos|nbsp|#39);/g, (_all, name: string) => ENTITIES[name]);
}

/** Escapes `text` and wraps every case-insensitive literal occurrence of `query` in a highlight span. */
export function highlightMatches(text: string, query: string): string {
  if (!query) return escapeHtml(text);
  const lower = text.toLowerCase();
  const needle = query.toLowerCase();
  let out = '';
  let from = 0;
  for (let at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, at + needle.length)) {
    out += escapeHtml(text.slice(from, at)) + '<span class="highlight">' + escapeHtml(text.slice(at, at + needle.length)) + '</span>';
    from = at + needle.length;
  }
  return out + escapeHtml(text.slice(from));
}

/** The highlighted piece around the first occurrence, framed by "...", or null without one. */
export function snippetAround(source: string, query: string): string | null {
  const at = source.toLowerCase().indexOf(query.toLowerCase());
  if (at < 0) return null;
  const start = Math.max(0, at - SNIPPET_MARGIN);
  const end = Math.min(source.length, at + query.length + SNIPPET_MARGIN);
  return '...' + highlightMatches(source.slice(start, end), query) + '...';
}

export function emptyGroups(): SearchDialogGroups {
  return { titles: [], texts: [], synopses: [], notes: [] };
}

function push(list: SearchDialogEntry[], file: ProjectFile, annotation: string | null): void {
  if (annotation !== null && list.length < GROUP_LIMIT) list.push({ file, annotation });
}

/** Visits the pages depth first in tree order and collects the first ten matches of each kind. */
export function searchPages(pages: ProjectFile[], query: string): SearchDialogGroups {
  const groups = emptyGroups();
  if (!query) return groups;
  const needle = query.toLowerCase();
  const visit = (file: ProjectFile) => {
    const title = file.title ?? '';
    push(groups.titles, file, title.toLowerCase().includes(needle) ? highlightMatches(title, query) : null);
    push(groups.synopses, file, snippetAround(file.synopsis ?? '', query));
    push(groups.notes, file, snippetAround(file.note ?? '', query));
    push(groups.texts, file, snippetAround(pageText(file.content ?? ''), query));
    for (const child of file.children ?? []) visit(child);
  };
  for (const page of pages) visit(page);
  return groups;
}

/** The entries of all groups in the order the dialog shows them. */
export function flatEntries(groups: SearchDialogGroups): SearchDialogEntry[] {
  return [...groups.titles, ...groups.texts, ...groups.synopses, ...groups.notes];
}

/** The keyboard selection after an arrow key, wrapping at both ends. */
export function moveSelection(index: number, count: number, key: 'ArrowUp' | 'ArrowDown'): number {
  if (count === 0) return -1;
  if (key === 'ArrowDown') return index < 0 || index >= count - 1 ? 0 : index + 1;
  return index <= 0 ? count - 1 : index - 1;
}
