import type { PromptResultRecord } from '../../lib/prompt/records';

export interface LastPromptEntry {
  model: string;
  input: string;
  timeStamp: string;
  pr: PromptResultRecord | null;
  error?: string;
}

export const LAST_PROMPTS_KEPT = 11;

/** Appends to the request console, dropping the oldest first so that at most 11 remain. */
export function pushLastPrompt(list: LastPromptEntry[], entry: LastPromptEntry): LastPromptEntry {
  while (list.length >= LAST_PROMPTS_KEPT) list.shift();
  list.push(entry);
  return list[list.length - 1];
}

export function newLastPromptEntry(model: string, input: string, pr: PromptResultRecord | null): LastPromptEntry {
  return { model, input, timeStamp: new Date().toISOString(), pr };
}
