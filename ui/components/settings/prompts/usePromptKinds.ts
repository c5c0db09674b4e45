// The kinds of a prompt that decide which of its controls are shown.
import { computed, reactive } from 'vue';
import { usePromptsStore } from '../../../stores/prompts';
import type { PromptDefinition } from '../../../lib/types';

export function usePromptKinds(prompt: () => PromptDefinition) {
  const prompts = usePromptsStore();
  const model = computed(() => prompts.getModel(prompt().modelId));
  const translation = computed(() => model.value?.args?.inferenceEngine === 'translation');
  const raw = computed(() => model.value?.args?.apiCallType === 'raw');
  const image = computed(() => model.value?.type === 'client-dall-e');
  const chat = computed(() => prompt().promptType === 'chat');
  return reactive({
    model,
    translation,
    raw,
    image,
    chat,
    /** Category, folder and UI style make sense only for prompts that run from the editor. */
    showsPlacement: computed(() => !chat.value && !translation.value),
  });
}
