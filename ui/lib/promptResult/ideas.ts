// Brainstorm answers: ideas split at the prompt's separator, cached on the record so that
// ideas the writer removed stay removed until the answer changes.
import { renderMarkdown } from '../conversions';

export const DEFAULT_SEPARATOR = '<split/>';

export interface IdeaEntry {
  text: string;
  children?: IdeaEntry[];
  loading?: boolean;
  progressText?: string;
  customReplyEnabled?: boolean;
  customReply?: string;
}

export function splitIdeas(text: string, separator: string | null | undefined): IdeaEntry[] {
  return text
    .split(separator || DEFAULT_SEPARATOR)
    .filter((piece) => piece.trim() !== '')
    .map((piece) => ({ text: piece }));
}

export interface IdeaRecord {
  text: string;
  isGenerating?: boolean;
  valueTree?: IdeaEntry[] | null;
  valueTreeInput?: string | null;
  [extra: string]: unknown;
}

/** The idea cards of a record; none while generating or without text. Fills the cache. */
export function ideasOf(record: IdeaRecord, separator: string | null | undefined): IdeaEntry[] {
  if (record.isGenerating || !record.text) return [];
  if (record.valueTreeInput === record.text && record.valueTree) return record.valueTree;
  record.valueTree = splitIdeas(record.text, separator);
  record.valueTreeInput = record.text;
  return record.valueTree;
}

/** The answer shown as one text, its separators turned into line breaks. */
export function separatedText(text: string | null | undefined, separator: string | null | undefined): string {
  const joined = (text ?? '').split(separator || DEFAULT_SEPARATOR).join('\n');
  let html = renderMarkdown(joined);
  for (let i = 0; i < 2; i++) html = html.split('<br><br>').join('<br>');
  return html;
}

export const IDEA_INSTRUCTIONS = {
  expandTop: 'Create ideas that are building on this idea',
  expandChild: 'Create ideas that are expanding on this idea',
  similar: 'Create ideas similar to this idea',
  custom: (reply: string) => "Perform this custom instruction - '" + reply + "'",
};
