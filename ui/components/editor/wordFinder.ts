// Word Finder: every prompt of its role is asked in turn for words that could stand in for the
// selection; each answer is a JSON list, and only its strings are kept.
import { contextSelectedText } from '../../lib/prompt/context';
import type { EnginePrompt } from '../../lib/prompt/records';
import { answeredRecord, rolePrompts, WORD_FINDER_ROLE, type MenuPrompts } from './aiMenuPrompts';

export interface WordFinderTexts {
  /** The selection widened on both sides, or null with nothing selected. */
  textAround(): string | null;
  selectedText(): string | null;
}

export interface WordFinderValues {
  textAround: string;
  textOrSelection: string;
  previousSuggestions: string;
}

const PLACEHOLDERS = /\$(textAround|textOrSelection|previousSuggestions)/g;

/** Fills the template in one pass, so text taken from the page is never scanned for placeholders. */
export function fillWordFinderTemplate(template: string, values: WordFinderValues): string {
  return template.replace(PLACEHOLDERS, (_whole, name: keyof WordFinderValues) => values[name]);
}

/** The strings of a JSON list answer (code fences allowed), or null when it is no such list. */
export function parseWordFinderAnswer(answer: string): string[] | null {
  const body = answer.split('```json').join('').split('```').join('').trim();
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  return parsed.filter((item): item is string => typeof item === 'string');
}

async function askOne(prompt: EnginePrompt, text: string, prompts: MenuPrompts): Promise<string[] | null> {
  const answer = answeredRecord(
    await prompts.runPrompt({
      prompt,
      text,
      userPrompt: text,
      clear: false,
      forceBypassMoreParameters: true,
      silent: true,
      userInputs: [{ ...contextSelectedText }],
      onOutput: () => {},
    }),
  );
  if (!answer) {
    console.error('[WordFinder] No answer from', prompt.title ?? prompt.id);
    return null;
  }
  const words = parseWordFinderAnswer(answer.originalText ?? '');
  if (!words) console.error('[WordFinder] The answer is not a JSON list:', answer.originalText);
  return words;
}

/**
 * Runs the role's prompts one after another. A fresh search starts from nothing; "more" starts
 * from the words shown and tells every prompt what it already suggested.
 */
export async function findWords(
  shown: string[],
  more: boolean,
  deps: { prompts: MenuPrompts; texts: WordFinderTexts },
): Promise<string[]> {
  const previous = more ? [...shown] : [];
  const collected = [...previous];
  const values: WordFinderValues = {
    textAround: deps.texts.textAround() ?? '',
    textOrSelection: deps.texts.selectedText() ?? '',
    previousSuggestions: JSON.stringify(previous, null, 2),
  };
  for (const prompt of rolePrompts(deps.prompts, WORD_FINDER_ROLE)) {
    try {
      const words = await askOne(prompt, fillWordFinderTemplate(prompt.userPrompt ?? '', values), deps.prompts);
      if (words) collected.push(...words);
    } catch (error) {
      console.error('[WordFinder]', error);
    }
  }
  return collected;
}
