import markdownit, { type MarkdownIt, type Token, type RendererRule } from 'markdown-it';
import { computeWordDiff } from '../text/diff';
import { sanitizeHtml } from './sanitize';

/** 36 characters, each a hex digit (either case) or "-". */
export const PAGE_ID_PATTERN = /^[0-9a-fA-F-]{36}$/;

/**
 * What the proposal blocks need from the rest of the application: the text of a
 * paragraph of the live editor, and whether removed words are shown in diffs.
 */
export interface MarkdownHooks {
  findParagraphText: (paragraphId: string) => string | null | undefined;
  showRemovedDiffs: () => boolean;
}

const hooks: MarkdownHooks = {
  findParagraphText: () => null,
  showRemovedDiffs: () => false,
};

/** The editor and the "prompts" store plug their look-ups in here. */
export function setMarkdownHooks(changes: Partial<MarkdownHooks>): void {
  if (changes.findParagraphText) hooks.findParagraphText = changes.findParagraphText;
  if (changes.showRemovedDiffs) hooks.showRemovedDiffs = changes.showRemovedDiffs;
}

const DOCUMENT_ICON =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="16" height="16" style="margin-right: 4px;">' +
  '<path fill="currentColor" d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8l-6-6zm4 18H6V4h7v5h5v11z"/></svg>';
const COPY_ICON =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="18" height="18">' +
  '<path fill="currentColor" d="M19 21H8V7h11m0-2H8a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V7a2 2 0 0 0-2-2m-3-4H4a2 2 0 0 0-2 2v14h2V3h12V1z"/></svg>';
const PASTE_ICON =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="18" height="18">' +
  '<path fill="currentColor" d="M19 20H5V4h2v3h10V4h2m-7-2a1 1 0 0 1 1 1 1 1 0 0 1-1 1 1 1 0 0 1-1-1 1 1 0 0 1 1-1m7 0h-4.18C14.4.84 13.3 0 12 0S9.6.84 9.18 2H5a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2V4a2 2 0 0 0-2-2z"/></svg>';

function isPageLink(token: Token | undefined): boolean {
  const href = token?.attrGet('href');
  return typeof href === 'string' && PAGE_ID_PATTERN.test(href);
}

/** Links whose target is a page id become buttons that open the page. */
export function pageLinkPlugin(md: MarkdownIt): void {
  const defaultOpen: RendererRule =
    md.renderer.rules.link_open ?? ((tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options));
  const defaultClose: RendererRule =
    md.renderer.rules.link_close ?? ((tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options));

  md.renderer.rules.link_open = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    if (!isPageLink(token)) return defaultOpen(tokens, idx, options, env, self);
    const id = md.utils.escapeHtml(String(token.attrGet('href') ?? ''));
    return `<button class="page-link-btn" data-file-id="${id}" title="Click to open this page">${DOCUMENT_ICON}`;
  };

  md.renderer.rules.link_close = (tokens, idx, options, env, self) => {
    for (let i = idx - 1; i >= 0; i--) {
      if (tokens[i].type === 'link_open') {
        if (isPageLink(tokens[i])) return '</button>';
        break;
      }
    }
    return defaultClose(tokens, idx, options, env, self);
  };
}

function proseBody(md: MarkdownIt, content: string, paragraphId: string | null): string {
  const escape = md.utils.escapeHtml;
  if (paragraphId !== null) {
    try {
      const paragraphText = hooks.findParagraphText(paragraphId)?.trim();
      if (paragraphText) {
        const showRemoved = hooks.showRemovedDiffs();
        const parts = computeWordDiff(paragraphText, content.trim())
          .map((part) => {
            if (part.added) return `<span class="diff-added">${escape(part.value)}</span>`;
            if (part.removed) return showRemoved ? `<span class="diff-removed">${escape(part.value)}</span>` : '';
            return escape(part.value);
          })
          .join('');
        return `<div class="prose-diff-content">${parts}</div>`;
      }
    } catch (error) {
      console.error('Error calculating diff:', error);
    }
  }
  return `<div class="prose-content">${escape(content)}</div>`;
}

/** Fences with the info "prose" or "paragraph:<id>" become proposal blocks with copy and paste buttons. */
export function proseFencePlugin(md: MarkdownIt): void {
  const defaultFence: RendererRule =
    md.renderer.rules.fence ?? ((tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options));

  md.renderer.rules.fence = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    const info = md.utils.unescapeAll(token.info ?? '').trim();
    const isProse = info === 'prose';
    if (!isProse && !info.startsWith('paragraph:')) return defaultFence(tokens, idx, options, env, self);

    const paragraphId = isProse ? null : info.slice(10);
    const idAttr = paragraphId === null ? '' : ` data-paragraph-id="${md.utils.escapeHtml(paragraphId)}"`;
    const copyButton = `<button class="blockquote-copy-btn" title="Copy to clipboard">${COPY_ICON}</button>`;
    const pasteButton =
      paragraphId === null
        ? ''
        : `<button class="prose-paste-btn"${idAttr} title="Replace paragraph with this text">${PASTE_ICON}</button>`;
    return `<div class="prose-block"${idAttr}>${proseBody(md, token.content, paragraphId)}${copyButton}${pasteButton}</div>\n`;
  };
}

/** The "default" preset (raw HTML off, no linkify, no typographer) with our two plug-ins. */
export function createMarkdownRenderer(): MarkdownIt {
  return markdownit('default').use(pageLinkPlugin).use(proseFencePlugin);
}

let mdRenderer: MarkdownIt | null = null;

/** Made once by the boot step; later calls return the same instance. */
export function setupMarkdownRenderer(): MarkdownIt {
  mdRenderer ??= createMarkdownRenderer();
  return mdRenderer;
}

// "[label]" + a run without brackets, parentheses or line breaks + "(<page id>)".
// The run may not cross another link's brackets or target, so an earlier link on
// the same line keeps its own label.
const MISPLACED_PAGE_LINK = /\[([^\]]+)\]([^\[\]()\n]*?)\(([0-9a-fA-F-]{36})\)/g;

/** Moves text that stands between a page link's label and its target behind the link. */
export function rewriteMisplacedPageLinks(markdown: string): string {
  return markdown.replace(MISPLACED_PAGE_LINK, (_match, label: string, run: string, id: string) => `[${label}](${id})${run}`);
}

/** Markdown to sanitised HTML with page-link buttons and proposal blocks. */
export function renderMarkdown(markdown: string): string {
  const html = setupMarkdownRenderer().render(rewriteMisplacedPageLinks(markdown ?? ''));
  return sanitizeHtml(html);
}

/** The text that a proposal block's copy button puts on the clipboard. */
export function proseBlockCopyText(button: Element): string | null {
  const block = button.closest('.prose-block');
  const body = block?.querySelector('.prose-content, .prose-diff-content') as HTMLElement | null | undefined;
  if (!body) return null;
  return body.innerText ?? body.textContent ?? '';
}

/** The text that a paragraph block's paste button puts into the page: the proposal, words marked removed left out. */
export function proseBlockPasteText(button: Element): string | null {
  const block = button.closest('.prose-block');
  const diff = block?.querySelector('.prose-diff-content');
  if (diff) {
    const clone = diff.cloneNode(true) as Element;
    clone.querySelectorAll('.diff-removed').forEach((part) => part.remove());
    return clone.textContent ?? '';
  }
  const body = block?.querySelector('.prose-content');
  return body ? (body.textContent ?? '') : null;
}
