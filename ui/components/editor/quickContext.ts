// The quick prompt's context, edited in the quick-command settings: the selector works on the
// store's `promptContext`, and the prompt keeps what was chosen as its "lastContext".
import type { ContextItem, EnginePrompt } from '../../lib/prompt/records';

export interface QuickContextStore {
  promptContext: unknown;
  getSavedPromptRunData(prompt: EnginePrompt, key: string): unknown;
  setSavedPromptRunData(prompt: EnginePrompt, key: string, value: unknown): void;
}

const KEY = 'lastContext';

/** Opening the settings: the remembered context, as a copy, or nothing. */
export function loadQuickContext(store: QuickContextStore, prompt: EnginePrompt): void {
  const saved = store.getSavedPromptRunData(prompt, KEY) as ContextItem[] | undefined;
  store.promptContext = saved ? (JSON.parse(JSON.stringify(saved)) as ContextItem[]) : [];
}

/** Closing them: what is chosen now is remembered for the prompt. */
export function saveQuickContext(store: QuickContextStore, prompt: EnginePrompt): void {
  store.setSavedPromptRunData(prompt, KEY, [...((store.promptContext as ContextItem[] | null) ?? [])]);
}
