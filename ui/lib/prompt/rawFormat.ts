import type { TextMessage } from './records';

/** Runs of three or more line breaks become one blank line. */
export function collapseBlankLines(text: string): string {
  return text.replace(/\n{3,}/g, '\n\n');
}

/** Like collapseBlankLines, but line breaks separated only by white space also count as a run. */
export function collapseBlankLineRuns(text: string): string {
  return text.replace(/\n(?:[ \t\r\f\v]*\n){2,}/g, '\n\n');
}

export function formatRawChatPrompt(
  systemPrefix: string,
  systemSuffix: string,
  userPrefix: string,
  userSuffix: string,
  assistantPrefix: string,
  assistantSuffix: string,
  messages: TextMessage[],
  toPromptText: (html: string) => string = (t) => t,
): string {
  let out = '';
  for (const m of messages) {
    const text = toPromptText(m.text ?? '');
    if (m.type === 'system') out += (systemPrefix ?? '') + text + (systemSuffix ?? '');
    else if (m.type === 'user') out += (userPrefix ?? '') + text + (userSuffix ?? '');
    else if (m.type === 'assistant') out += (assistantPrefix ?? '') + text + (assistantSuffix ?? '');
  }
  out += assistantPrefix ?? '';
  return collapseBlankLines(out).trim();
}

export function formatRawPrompt(
  systemPrefix: string,
  systemSuffix: string,
  systemText: string,
  userPrefix: string,
  userSuffix: string,
  userText: string,
  assistantPrefix: string,
  _assistantSuffix: string,
  toPromptText: (html: string) => string = (t) => t,
): string {
  return (
    (systemPrefix ?? '') +
    toPromptText(systemText ?? '') +
    (systemSuffix ?? '') +
    (userPrefix ?? '') +
    toPromptText(userText ?? '') +
    (userSuffix ?? '') +
    (assistantPrefix ?? '')
  );
}
