import { describe, expect, it } from 'vitest';
import type { EnginePrompt } from '../../lib/prompt/records';
import { loadQuickContext, saveQuickContext, type QuickContextStore } from './quickContext';
import { promptSketch } from '../../test-support/records';

const prompt: EnginePrompt = promptSketch({ id: 'rewrite', title: 'Rewrite' });
const item = (id: string) => ({ id, label: id, color: 'green', description: '' });

function storeWith(saved: Record<string, unknown>) {
  const store: QuickContextStore & { saved: Record<string, unknown> } = {
    saved,
    promptContext: [item('Stale')],
    getSavedPromptRunData: (p, key) => store.saved[`${p.id}/${key}`],
    setSavedPromptRunData: (p, key, value) => {
      store.saved[`${p.id}/${key}`] = value;
    },
  };
  return store;
}

describe("the quick prompt's context", () => {
  it('opens on a copy of what the prompt remembers, so edits stay out of it until closed', () => {
    const store = storeWith({ 'rewrite/lastContext': [item('Current File')] });
    loadQuickContext(store, prompt);
    expect(store.promptContext).toEqual([item('Current File')]);
    (store.promptContext as { label: string }[])[0].label = 'edited';
    expect(store.saved['rewrite/lastContext']).toEqual([item('Current File')]);

    saveQuickContext(store, prompt);
    expect(store.saved['rewrite/lastContext']).toEqual([{ ...item('Current File'), label: 'edited' }]);
  });

  it('opens empty for a prompt that remembers nothing, not with the last run\'s context', () => {
    const store = storeWith({});
    loadQuickContext(store, prompt);
    expect(store.promptContext).toEqual([]);
    saveQuickContext(store, prompt);
    expect(store.saved['rewrite/lastContext']).toEqual([]);
  });
});
