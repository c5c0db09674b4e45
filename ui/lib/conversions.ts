// Conversions between HTML, Markdown and plain text, and the measures of text.
export {
  renderMarkdown,
  createMarkdownRenderer,
  setupMarkdownRenderer,
  setMarkdownHooks,
  pageLinkPlugin,
  proseFencePlugin,
  rewriteMisplacedPageLinks,
  proseBlockCopyText,
  proseBlockPasteText,
  PAGE_ID_PATTERN,
  type MarkdownHooks,
} from './markdown/render';
export { sanitizeHtml } from './markdown/sanitize';
export {
  htmlToMarkdown,
  setupHtmlToMarkdown,
  htmlToPlainText,
  htmlToPromptText,
  expandFileMentions,
  setPageLookup,
  type PageContentLookup,
} from './text/html';
export {
  truncateText,
  takeTextHead,
  takeTextTail,
  trimText,
  formatDecimal,
  stripSurroundingQuotes,
  collapseBlankLineRuns,
  looksLikeHtml,
  hasMultipleParagraphs,
  hasFlag,
  textToParagraphHtml,
  stripHtmlTags,
} from './text/strings';
export { computeWordDiff } from './text/diff';
export { countTokens, encodeTokens } from './text/tokens';
export { md5Hex, bytesToBase64 } from './text/hash';
