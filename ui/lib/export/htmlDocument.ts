// Builds the printable HTML document of a page and the pages below it.
import type { ProjectFile } from '../types';
import { sanitizeHtml } from '../markdown/sanitize';

export const BULMA_STYLESHEET_URL = 'https://cdn.jsdelivr.net/npm/bulma@1.0.2/css/bulma.min.css';
export const EXPORT_FILE_NAME = 'Tolvane_Export.html';
export const CONTENT_PLACEHOLDER = '{{content}}';
const DEEPEST_LEVEL = 5;

export const DOCUMENT_TEMPLATE =
  '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1.0"><title>Document</title>' +
  `<link rel="stylesheet" href="${BULMA_STYLESHEET_URL}"></head>` +
  `<body><section class="section has-text-dark">${CONTENT_PLACEHOLDER}</section></body>` +
  "<style>body { font-family: 'Times New Roman', Times, serif; } .page { break-after: page; }</style></html>";

export type PageForExport = Pick<ProjectFile, 'title' | 'content'> & { children?: readonly PageForExport[] | null };

/** Titles are plain text: a title like "<b>" is shown as typed, never read as markup. */
export function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

/** The blocks of a page and, nested inside its spacer, those of its children (level 1 to 5). */
export function pageMarkup(page: PageForExport, level = 1): string {
  const size = Math.min(Math.max(level, 1), DEEPEST_LEVEL);
  const parts = [
    `<div class="container page mb-6"><div><span class="title is-size-${size}">${escapeText(String(page.title ?? ''))}</span></div>`,
    `<div>${sanitizeHtml(String(page.content ?? ''))}</div></div>`,
  ];
  for (const child of page.children ?? []) parts.push(pageMarkup(child, size + 1));
  parts.push('<div class="container mb-6"></div>');
  return parts.join('');
}

/** The whole document; the markup goes in literally, so "{{content}}" or "$&" in a page stay as written. */
export function buildHtmlDocument(page: PageForExport): string {
  const at = DOCUMENT_TEMPLATE.indexOf(CONTENT_PLACEHOLDER);
  return DOCUMENT_TEMPLATE.slice(0, at) + pageMarkup(page) + DOCUMENT_TEMPLATE.slice(at + CONTENT_PLACEHOLDER.length);
}
