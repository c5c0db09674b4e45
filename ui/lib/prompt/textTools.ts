// The text conversions the prompt engine needs, handed in by the caller so that the pure
// construction code stays independent of the editor and the Markdown/HTML libraries.
export interface TextTools {
  htmlToPlainText(html: string): string;
  htmlToPromptText(html: string): string;
  takeTextTail(text: string, maxChars: number): string;
  takeTextHead(text: string, maxChars: number): string;
  expandFileMentions(text: string, keepHtml?: boolean): string;
}

/** Identity conversions: for callers whose texts are already plain. */
export const plainTextTools: TextTools = {
  htmlToPlainText: (t) => t,
  htmlToPromptText: (t) => t,
  takeTextTail: (t, n) => (t.length <= n ? t : t.slice(t.length - n)),
  takeTextHead: (t, n) => (t.length <= n ? t : t.slice(0, n)),
  expandFileMentions: (t) => t,
};
