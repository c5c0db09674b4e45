// The markup a result puts into a page: always rendered Markdown, never the model's raw text.
import { renderMarkdown } from '../conversions';
import { stripRemoteImages } from '../text/remoteImages';

/** An answer rendered for a page: never with an image that loads from an address. */
export const answerPageHtml = (markdown: string | null | undefined): string => stripRemoteImages(renderMarkdown(markdown ?? '')).html;

/** The addresses of the images that an answer loses on its way into a page. */
export const droppedAnswerImages = (source: InsertSource): string[] =>
  stripRemoteImages(renderMarkdown(source.originalText || source.text || '')).dropped;

export interface BlockSelection {
  /** Offsets of the selection's ends inside their blocks, and those blocks' content sizes. */
  fromOffset: number;
  toOffset: number;
  toBlockSize: number;
}

/** From at the start of its block and to at the end of its block. */
export function coversWholeBlocks(selection: BlockSelection): boolean {
  return selection.fromOffset === 0 && selection.toOffset === selection.toBlockSize;
}

const SINGLE_PARAGRAPH = /^<p>([\s\S]*)<\/p>$/;

/** One paragraph inserted inside a block keeps to that block instead of splitting it. */
function inlineWhenSingleParagraph(html: string): string {
  const trimmed = html.trim();
  const match = SINGLE_PARAGRAPH.exec(trimmed);
  if (!match || match[1].includes('<p')) return trimmed;
  return match[1];
}

export interface InsertSource {
  text?: string | null;
  originalText?: string | null;
}

/**
 * The formatted view inserts the answer as received, the plain view the answer as shown; both
 * rendered. Over whole blocks, or when the answer has several paragraphs, it goes in as blocks.
 */
export function insertionHtml(source: InsertSource, formatted: boolean, wholeBlocks: boolean): string {
  const markdown = formatted ? source.originalText || source.text : source.text || source.originalText;
  const html = answerPageHtml(markdown);
  return wholeBlocks ? html.trim() : inlineWhenSingleParagraph(html);
}

/** The markup that "Add to Context" writes into a page. */
export function resultPageHtml(source: InsertSource): string {
  return answerPageHtml(source.originalText || source.text).trim();
}

/** Append: the result's blocks after the page's content; an empty page simply gets them. */
export function appendResultToContent(content: string | null | undefined, resultHtml: string): string {
  return (content ?? '') + resultHtml;
}
