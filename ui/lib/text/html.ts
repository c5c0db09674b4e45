import TurndownService from 'turndown';
import { looksLikeHtml } from './strings';

let htmlToMdRenderer: TurndownService | null = null;

/** Turndown with its default options and no added rules; made once by the boot step. */
export function setupHtmlToMarkdown(): TurndownService {
  htmlToMdRenderer ??= new TurndownService();
  return htmlToMdRenderer;
}

export function htmlToMarkdown(html: string): string {
  if (html === '') return '';
  return setupHtmlToMarkdown().turndown(html);
}

function replaceAll(text: string, search: string, replacement: string): string {
  return text.split(search).join(replacement);
}

const P_WITH_CLASS = /<p class=[\s\S]*?">/g;
const SPAN_WITH_CLASS = /<span class=[\s\S]*?">/g;

/** Markdown-flavoured plain text; text without tags comes back as it was. */
export function htmlToPlainText(text: string | null | undefined, trim: boolean = false): string | null {
  if (text === null || text === undefined) return null;
  if (!looksLikeHtml(text)) return text;
  let result = htmlToMarkdown(text);
  result = replaceAll(result, '<p>', '\n ');
  for (const tag of ['<br>', '<li>', '<br/>']) result = replaceAll(result, tag, '\n');
  result = result.replace(/<[^>]*>/g, '');
  return trim === true ? result.trim() : result;
}

/** Editor HTML as a model reads it: paragraph and span tags dropped, breaks kept. */
export function htmlToPromptText(html: string, keep: boolean = false): string {
  if (keep === true) return html;
  let result = replaceAll(html ?? '', '<p>', '');
  result = result.replace(P_WITH_CLASS, '');
  result = replaceAll(result, '</p>', '');
  result = replaceAll(result, '<span>', '');
  result = result.replace(SPAN_WITH_CLASS, '');
  result = replaceAll(result, '</span>', '');
  result = replaceAll(result, '<br>', '\n');
  return replaceAll(result, '<br/>', '\n');
}

export type PageContentLookup = (id: string) => { content?: string | null } | null | undefined;

let defaultPageLookup: PageContentLookup = () => null;

/** The "files" store registers its `getFile` here. */
export function setPageLookup(lookup: PageContentLookup): void {
  defaultPageLookup = lookup;
}

const FILE_MENTION = /<span class="mention" data-type="file" data-id="([^"]*)"[^>]*>[\s\S]*?<\/span>/g;

/** Replaces each file mention by the content of the page it names. */
export function expandFileMentions(html: string, keepHtml: boolean = false, lookup: PageContentLookup = defaultPageLookup): string {
  let text = html ?? '';
  if (!keepHtml) {
    text = replaceAll(text, '<p>', '').replace(P_WITH_CLASS, '');
    text = replaceAll(text, '</p>', '\n');
    text = replaceAll(replaceAll(text, '<br>', ''), '<br/>', '');
  }
  const mentions = [...text.matchAll(FILE_MENTION)];
  for (const mention of mentions) {
    let content = lookup(mention[1])?.content ?? '';
    if (!keepHtml) {
      content = replaceAll(content, '<p>', '').replace(P_WITH_CLASS, '');
      content = replaceAll(content, '</p>', '\n');
      content = replaceAll(content, '<br>', '');
      content = replaceAll(content, '<br/>', '\n');
    }
    const at = text.indexOf(mention[0]);
    if (at >= 0) text = text.slice(0, at) + content + text.slice(at + mention[0].length);
  }
  return text;
}
