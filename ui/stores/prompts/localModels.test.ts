import { describe, expect, it } from 'vitest';
import { reactive } from 'vue';
import { createPromptsState, type PromptsState } from './state';
import { createModelRemovalActions } from './localModels';
import type { EngineModel, EnginePrompt } from '../../lib/prompt/records';
import type { Notice } from '../../services/engines/notices';
import { modelSketch } from '../../test-support/records';

function setup(answers: boolean[], deleteStatus = 'success', keyRemoval: () => Promise<void> = async () => {}) {
  const state = reactive(createPromptsState()) as PromptsState;
  const asked: string[] = [];
  const notices: Notice[] = [];
  const deleted: string[] = [];
  const keysRemoved: string[] = [];
  const models: EngineModel[] = [
    modelSketch({ id: 'o', modelName: 'llama3', type: 'client-ollama', canBeDeleted: true, downloaded: true, args: { url: 'http://o/' } }),
    modelSketch({ id: 'c', modelName: 'cloud', type: 'cloud', canBeDeleted: false, downloaded: true }),
    modelSketch({ id: 'l', modelName: 'lm', type: 'lmstudio', canBeDeleted: true, downloaded: true }),
  ];
  state.models = models as never;
  state.prompts = [{ id: 'p1', modelId: 'o' }, { id: 'p2', modelId: 'c' }, { id: 'p3', modelId: 'o' }] as never;
  const actions = createModelRemovalActions(
    state,
    { removePrompt: (p: EnginePrompt) => state.prompts.splice((state.prompts as unknown as EnginePrompt[]).indexOf(p), 1) },
    () => ({
      confirm: async (title) => {
        asked.push(title);
        return answers.shift() ?? false;
      },
      notify: (n) => notices.push(n),
      deleteOllamaModel: async (name) => {
        deleted.push(name);
        return { status: deleteStatus };
      },
      removeModelKey: (id) => {
        keysRemoved.push(id);
        return keyRemoval();
      },
    }),
  );
  const model = (id: string) => (state.models as unknown as EngineModel[]).find((m) => m.id === id)!;
  return { state, actions, asked, notices, deleted, keysRemoved, model };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('removing models', () => {
  it('does nothing for a model that cannot be deleted', async () => {
    const t = setup([true]);
    await t.actions.askRemoveModel(t.model('c'));
    expect(t.state.models).toHaveLength(3);
    expect(t.state.prompts).toHaveLength(3);
  });

  it('removes a local Ollama model, its prompts and, when asked, its download', async () => {
    const t = setup([true, true]);
    const ollama = t.model('o');
    await t.actions.askRemoveModel(ollama);
    await settle();
    expect(t.asked).toEqual(['Confirm', 'Delete from Ollama']);
    expect((t.state.models as unknown as EngineModel[]).map((m) => m.id)).toEqual(['c', 'l']);
    expect((t.state.prompts as unknown as EnginePrompt[]).map((p) => p.id)).toEqual(['p2']);
    expect(t.deleted).toEqual(['llama3']);
    expect(ollama.downloaded).toBe(false);
    expect(ollama.downloading).toBe(false);
  });

  it('removes the model\'s own key with the model, and says so when the key store fails', async () => {
    const ok = setup([true]);
    await ok.actions.askRemoveModel(ok.model('l'));
    await settle();
    expect([ok.keysRemoved, ok.notices]).toEqual([['l'], []]);

    const failing = setup([true], 'success', async () => {
      throw new Error('locked');
    });
    await failing.actions.askRemoveModel(failing.model('l'));
    await settle();
    expect(failing.keysRemoved).toEqual(['l']);
    expect(failing.notices.map((n) => n.message)).toEqual(['The API key of l could not be removed from this computer.']);
  });

  it('keeps the model marked downloaded when Ollama does not answer success', async () => {
    const t = setup([], 'error');
    const ollama = t.model('o');
    await t.actions.removeOllamaModel(ollama);
    expect(ollama.downloaded).toBe(true);
  });

  it('keeps everything when the writer cancels', async () => {
    const t = setup([false]);
    await t.actions.askRemoveModel(t.model('l'));
    expect(t.state.models).toHaveLength(3);
  });

  it('marks other models not downloaded', () => {
    const t = setup([]);
    t.actions.undownloadModel(t.model('l'));
    expect(t.model('l').downloaded).toBe(false);
  });
});
