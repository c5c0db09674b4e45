// Small string helpers shared by prompts, cards and the editor.

const WHITE_SPACE = /\s/;

/** First `maximum` characters and "..." when longer; null for an empty text. */
export function truncateText(text: string | null | undefined, maximum: number): string | null {
  if (!text) return null;
  return text.length > maximum ? text.slice(0, maximum) + '...' : text;
}

/** The head of a text cut back to white space, with " ..." when the cut had to move. */
export function takeTextHead(text: string | null | undefined, count: number): string {
  if (!text) return '';
  if (text.length <= count) return text;
  let cut = count;
  while (cut > 0 && !WHITE_SPACE.test(text[cut])) cut--;
  return text.slice(0, cut) + (cut !== count ? ' ...' : '');
}

/** The tail of a text cut forward to white space, with "... " when the cut had to move. */
export function takeTextTail(text: string | null | undefined, count: number): string {
  if (!text) return '';
  if (count >= text.length) return text;
  const start = text.length - count;
  let cut = start;
  while (cut < text.length && !WHITE_SPACE.test(text[cut - 1])) cut++;
  return (cut !== start ? '... ' : '') + text.slice(cut);
}

export function trimText(text: string): string {
  return (text ?? '').trim();
}

export function formatDecimal(value: number | string, digits = 2): string {
  return parseFloat(String(value)).toFixed(digits);
}

/** Drops one pair of surrounding double quotes, then one pair of "&quot;". */
export function stripSurroundingQuotes(text: string): string {
  let result = (text ?? '').trim();
  if (result.startsWith('"') && result.endsWith('"')) result = result.slice(1, -1).trim();
  if (result.startsWith('&quot;') && result.endsWith('&quot;')) result = result.slice(6, -6);
  return result.trim();
}

/** Three or more line breaks (each after optional white space) become exactly two. */
export function collapseBlankLineRuns(text: string): string {
  return (text ?? '').replace(/(?:[^\S\n]*\n){3,}/g, '\n\n');
}

export function looksLikeHtml(text: string): boolean {
  return /<[^>]*>/.test(text ?? '');
}

export function hasMultipleParagraphs(text: string): boolean {
  return /<br>\s*<br>/.test(text ?? '');
}

export function hasFlag(value: number | string, flag: number): boolean {
  return (Number(value) & flag) === flag;
}

/** Plain text to paragraphs: a blank line separates them, single breaks become "<br>". */
export function textToParagraphHtml(text: string): string {
  return (text ?? '')
    .replace(/\n/g, '<br>')
    .split(/<br>\s*<br>/)
    .map((piece) => `<p>${piece.trim()}</p>`)
    .join('');
}

/** Paragraph tags become spaces; every other tag is removed. */
export function stripHtmlTags(html: string): string {
  return (html ?? '').replace(/<\/?p>/g, ' ').replace(/<[^>]*>/g, '');
}
