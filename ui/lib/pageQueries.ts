// Read-only queries over the page tree: paths, word counts and the context text of a context type.
import type { ProjectFile } from './types';
import { flattenNodes } from './pageTree';
import { htmlToMarkdown } from './text/html';

/** Ancestors of the page, nearest first, by its parent links. */
export function getAllFileParents(page: ProjectFile | null | undefined): ProjectFile[] {
  const parents: ProjectFile[] = [];
  const seen = new Set<ProjectFile>();
  let current = page?.parent ?? null;
  while (current && !seen.has(current)) {
    seen.add(current);
    parents.push(current);
    current = current.parent ?? null;
  }
  return parents;
}

/** "Manuscript/Act 1/Chapter 1"; without the title flag the page's own title is left out. */
export function getFileNameWithPath(page: ProjectFile | null | undefined, withTitle = true): string | null {
  if (!page) return null;
  const parent = page.parent;
  if (!parent) return withTitle ? page.title : '';
  const parentPath = getFileNameWithPath(parent, true) ?? '';
  return withTitle ? `${parentPath}/${page.title}` : parentPath;
}

/** How prompts and agents name a page: the title, then ` in "<path>"` below the root. */
export function getFileNameAndFileNameWithPath(page: ProjectFile | null | undefined): string | null {
  if (!page) return null;
  if (!page.parent) return page.title;
  return `${page.title} in "${getFileNameWithPath(page, true)}"`;
}

// A block's boundary separates words as white space does; inline tags (bold, links) do not.
const BLOCK_TAG = /<\/?(?:p|div|h[1-6]|li|ul|ol|blockquote|pre|br|hr|tr|td|th|table|details|summary|section|article)\b[^>]*>/gi;
const ANY_TAG = /<[^>]*>/g;
const SPACE_ENTITY = /&(?:nbsp|#160|#xa0);/gi;

/** The words of the page's text: tags removed, block boundaries counted as white space. */
export function countWords(page: ProjectFile | null | undefined): number {
  const text = (page?.content ?? '').replace(BLOCK_TAG, ' ').replace(ANY_TAG, '').replace(SPACE_ENTITY, ' ');
  let words = 0;
  for (const piece of text.split(/\s+/)) if (piece) words++;
  return words;
}

export function getNestedWordsCount(page: ProjectFile, hideTiny = false): number {
  let total = countWords(page);
  for (const child of page.children ?? []) total += getNestedWordsCount(child, hideTiny);
  return hideTiny && total <= 2 ? 0 : total;
}

export function getTextWords(page: ProjectFile, hideTiny = false, nested = false): string | null {
  const n = nested ? getNestedWordsCount(page, hideTiny) : countWords(page);
  if (hideTiny && n <= 2) return null;
  return `${n} words`;
}

/** Every page of the tree, trash included, whose context type carries the label. */
export function getContextFiles(roots: ProjectFile[], label: string): ProjectFile[] {
  return flattenNodes(roots).filter((page) => page.settings?.contextType?.label === label);
}

export function getContextText(roots: ProjectFile[], label: string): string {
  let text = '';
  for (const page of getContextFiles(roots, label)) {
    const markdown = htmlToMarkdown(page.content ?? '');
    text += `### FILE ${getFileNameAndFileNameWithPath(page)}:\n`;
    text += markdown.trim() ? markdown : '(empty file)';
    text += '\n\n';
  }
  return text;
}

export function getContextSummary(roots: ProjectFile[], label: string): string {
  let text = '';
  for (const page of getContextFiles(roots, label)) {
    const synopsis = page.synopsis ?? '';
    text += `### FILE ${getFileNameAndFileNameWithPath(page)} (SUMMARY):\n`;
    text += synopsis.trim() ? synopsis : '(no summary)';
    text += '\n\n';
  }
  return text;
}
