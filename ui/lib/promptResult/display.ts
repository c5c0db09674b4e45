// What a result card shows: its text in the formatted view, the plain view or the word diff,
// its title line and the text classes taken from the open page's settings.
import { truncateText } from '../conversions';
import { answerPageHtml } from './insert';
import type { WordDiffPart } from '../types';

export interface DisplaySource {
  text: string | null | undefined;
  originalText: string | null | undefined;
  diff?: unknown;
}

export interface DisplayMode {
  editing: boolean;
  formatted: boolean;
  showRemoved: boolean;
  promptStyle?: string | null;
}

const leadingSpace = /^\s+/;
const trimStart = (text: string | null | undefined) => (text ?? '').replace(leadingSpace, '');

/** Every result opens formatted except a "change" result, which shows its word diff. */
export function formattedByDefault(promptStyle: string | null | undefined): boolean {
  return promptStyle !== 'change';
}

/** The diff as markup: added words marked, removed words only when asked for. */
export function diffMarkup(parts: WordDiffPart[], showRemoved: boolean): string {
  let html = '';
  for (const part of parts) {
    if (part.added) html += `<span class="diff-added">${part.value}</span>`;
    else if (part.removed) html += showRemoved ? `<span class="diff-removed">${part.value}</span>` : '';
    else html += part.value;
  }
  return html;
}

const asDiff = (diff: unknown): WordDiffPart[] | null => (Array.isArray(diff) && diff.length > 0 ? (diff as WordDiffPart[]) : null);

/** The text of the card: the source in edit mode, rendered Markdown, the plain answer or the diff. */
export function displayText(source: DisplaySource, mode: DisplayMode): string {
  if (mode.editing) return trimStart(source.originalText);
  if (mode.formatted) {
    return answerPageHtml(trimStart(source.originalText ?? source.text)).split('\\n').join('<br>');
  }
  const diff = asDiff(source.diff);
  if (!diff || (mode.promptStyle && mode.promptStyle !== 'change')) return trimStart(source.text);
  return diffMarkup(diff, mode.showRemoved);
}

/** The answer itself, as the model gave it (or as the writer edited it): never diff markup. */
export function answerText(source: Pick<DisplaySource, 'text' | 'originalText'>): string {
  return trimStart(source.text || source.originalText);
}

export interface TitleSource {
  isReply: boolean;
  resultTitle?: string | null;
  promptTitle?: string | null;
  modelName?: string | null;
  temperature?: number | null;
  reasoningEffort?: string | null;
}

export interface TitleLine {
  title: string;
  model: string;
  temperature: string;
  reasoning: string;
}

export function titleLine(source: TitleSource): TitleLine {
  const runTitle = truncateText(source.resultTitle, 30);
  return {
    title: (source.isReply ? 'Reply: ' : '') + (runTitle ? runTitle + ': ' : '') + (truncateText(source.promptTitle, 30) ?? ''),
    model: truncateText(source.modelName, 30) ?? '',
    temperature: source.temperature === null || source.temperature === undefined ? '' : String(source.temperature),
    reasoning: source.reasoningEffort ? source.reasoningEffort + ' reasoning' : '',
  };
}

interface TextSettings {
  fontType?: string;
  fontSize?: string;
  editorType?: string;
}

const FONT_TYPES: Record<string, string> = { serif: 'write-serif', 'sans-serif': 'write-sans-serif', monospace: 'write-monospace' };
const FONT_SIZES: Record<string, string> = { small: 'write-small', medium: 'write-medium', large: 'write-large' };

/** Classes of the card's text from the open page's settings. */
export function resultTextClasses(settings: TextSettings | null | undefined, inline: boolean): string[] {
  const classes = [FONT_TYPES[settings?.fontType ?? ''] ?? 'write-serif', FONT_SIZES[settings?.fontSize ?? ''] ?? 'write-medium'];
  const editorType = settings?.editorType ?? 'regular';
  if (!inline && editorType === 'regular') classes.push('text-editor');
  if (!inline && editorType === 'condensed') classes.push('text-editor-condensed');
  if (inline || editorType === 'non-indented') classes.push('text-editor-non-indented');
  classes.push('prompt-text-editor', 'prompt-results');
  return classes;
}
