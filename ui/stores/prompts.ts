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

function writeModelKeyInBackground(modelId: string, key: string): void {
  setModelKey(modelId, key).catch((error) => console.error('[PromptsStore] Could not store the model key:', error));
}

export const usePromptsStore = defineStore('prompts', () => {
  const state = reactive(createPromptsState());
  const records = createPromptRecordActions(state, { writeModelKey: setModelKey });
  const settings = createPromptSettingsActions(state, { writeModelKey: writeModelKeyInBackground });

  return {
    ...toRefs(state),
    ...records,
    ...settings,
  };
});

// Proposal blocks show removed words only when the writer asked for them.
setMarkdownHooks({ showRemovedDiffs: () => usePromptsStore().diffsShowRemoved });
