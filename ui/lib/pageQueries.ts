// Read-only queries over the page tree: paths, word counts and the context text of a context type.
import { nextTask } from './nextTask';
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
const BLOCK_TAG_AT = /<\/?(?:p|div|h[1-6]|li|ul|ol|blockquote|pre|br|hr|tr|td|th|table|details|summary|section|article)\b[^>]*>/iy;
const SPACE_ENTITY_AT = /&(?:nbsp|#160|#xa0);/iy;

// the characters of the pattern \s
function isSpace(code: number): boolean {
  return (
    (code >= 9 && code <= 13) ||
    code === 32 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/**
 * Words of an HTML text in one pass, without copies of the text (a page of megabytes is counted
 * in a moment): `inWord` says whether the text before it ended inside a word.
 */
function wordsIn(html: string, inWord: boolean): { words: number; inWord: boolean } {
  let words = 0;
  // once no '>' follows, a '<' is text like any other
  let closes = true;
  for (let i = 0; i < html.length; ) {
    const code = html.charCodeAt(i);
    if (code === 60 /* < */ && closes) {
      const end = html.indexOf('>', i);
      closes = end >= 0;
      if (closes) {
        BLOCK_TAG_AT.lastIndex = i;
        if (BLOCK_TAG_AT.test(html)) inWord = false;
        i = end + 1;
        continue;
      }
    } else if (code === 38 /* & */) {
      SPACE_ENTITY_AT.lastIndex = i;
      if (SPACE_ENTITY_AT.test(html)) {
        inWord = false;
        i = SPACE_ENTITY_AT.lastIndex;
        continue;
      }
    }
    if (isSpace(code)) inWord = false;
    else if (!inWord) {
      words++;
      inWord = true;
    }
    i++;
  }
  return { words, inWord };
}

/** The words of the page's text: tags removed, block boundaries counted as white space. */
export function countWords(page: ProjectFile | null | undefined): number {
  return wordsIn(page?.content ?? '', false).words;
}

/** Characters of HTML counted per task by `countWordsInPieces`: about a millisecond's worth. */
const WORD_PIECE_CHARS = 64 * 1024;

/**
 * `countWords` of an HTML text, a piece per task (each cut after a tag's end, so no tag is cut);
 * null once `stale` says the count is no longer wanted.
 */
export async function countWordsInPieces(html: string, stale: () => boolean = () => false): Promise<number | null> {
  let words = 0;
  let inWord = false;
  for (let from = 0; from < html.length; ) {
    const cut = html.indexOf('>', from + WORD_PIECE_CHARS);
    const to = cut < 0 ? html.length : cut + 1;
    const counted = wordsIn(html.slice(from, to), inWord);
    words += counted.words;
    inWord = counted.inWord;
    from = to;
    if (from < html.length) {
      await nextTask();
      if (stale()) return null;
    }
  }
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
