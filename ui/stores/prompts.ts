// Store "prompts": models, prompts, agents, lists and the per-user settings of the project.
// Each group of actions lives in its own module under prompts/ and works on the one state
// object; further groups (the run pipeline) are composed in the same way.
import { defineStore } from 'pinia';
import { reactive, toRefs } from 'vue';
import { createPromptsState } from './prompts/state';
import { createPromptRecordActions } from './prompts/records';
import { createPromptSettingsActions } from './prompts/settings';
import { setModelKey } from '../services/keyStore';
import { setMarkdownHooks } from '../lib/markdown/render';
// Run pipeline and model removal (prompt engine)
import { createPromptRunActions, type RunPorts } from './prompts/run';
import { createModelRemovalActions, type ModelRemovalPorts } from './prompts/localModels';
import { promptsPorts } from './prompts.ports';
import { pushLastPrompt } from '../services/engines/requestConsole';

function writeModelKeyInBackground(modelId: string, key: string): void {
  setModelKey(modelId, key).catch((error) => console.error('[PromptsStore] Could not store the model key:', error));
}

export const usePromptsStore = defineStore('prompts', () => {
  const state = reactive(createPromptsState());
  const records = createPromptRecordActions(state, { writeModelKey: setModelKey });
  const settings = createPromptSettingsActions(state, { writeModelKey: writeModelKeyInBackground });

  // Run pipeline and model removal (prompt engine); their ports are made when first needed.
  let runPorts: RunPorts | null = null;
  let removalPorts: ModelRemovalPorts | null = null;
  const run = createPromptRunActions(
    state,
    {
      getModel: (id) => records.getModel(id),
      getPromptById: (id) => records.getPromptById(id),
    },
    () => (runPorts ??= promptsPorts.get().run(state, (entry) => pushLastPrompt(state.lastPrompts as never, entry))),
  );
  const modelRemoval = createModelRemovalActions(
    state,
    { removePrompt: (prompt) => records.removePrompt(prompt as never) },
    () => (removalPorts ??= promptsPorts.get().modelRemoval()),
  );

  return {
    ...toRefs(state),
    ...records,
    ...settings,
    ...run,
    ...modelRemoval,
  };
});

// Proposal blocks show removed words only when the writer asked for them.
setMarkdownHooks({ showRemovedDiffs: () => usePromptsStore().diffsShowRemoved });
