// The agent chat's prompt, model and reasoning-effort choices, kept in the store "prompts".
import { computed } from 'vue';
import { usePromptsStore } from '../../stores/prompts';
import { isDallEModel, reasoningEffortOptions, supportsReasoningEffort } from '../../lib/records/prompts';
import type { ModelDefinition, PromptDefinition } from '../../lib/types';

export function useAgentChatChoice() {
  const prompts = usePromptsStore();

  const options = computed(() =>
    (prompts.models as ModelDefinition[])
      .filter((m) => !isDallEModel(m))
      .flatMap((m) =>
        (prompts.prompts as PromptDefinition[])
          .filter((p) => p.modelId === m.id && p.promptType === 'chat' && p.enabled !== false)
          .map((p) => ({ label: p.title + ' (' + m.name + ')', value: p.id, caption: p.description })),
      ),
  );
  const prompt = computed(() => (prompts.prompts as PromptDefinition[]).find((p) => p.id === prompts.currentPromptForAgentChatId) ?? null);
  const model = computed(() => (prompts.models as ModelDefinition[]).find((m) => m.id === prompts.currentModelForAgentChatId) ?? null);
  const offersEffort = computed(() => !!prompt.value && supportsReasoningEffort(model.value));
  const effortOptions = [{ label: 'Default', value: null as string | null }, ...reasoningEffortOptions];

  function choosePrompt(id: string | null) {
    const p = (prompts.prompts as PromptDefinition[]).find((x) => x.id === id);
    prompts.currentPromptForAgentChatId = p?.id ?? null;
    prompts.currentModelForAgentChatId = p?.modelId ?? null;
    prompts.currentReasoningEffortForAgentChat = null;
  }

  /** Drops choices that no longer exist and picks a first one when there is none. */
  function settleChoice() {
    const models = prompts.models as ModelDefinition[];
    const list = prompts.prompts as PromptDefinition[];
    if (prompts.currentModelForAgentChatId && !models.some((m) => m.id === prompts.currentModelForAgentChatId)) {
      prompts.currentModelForAgentChatId = null;
      prompts.currentPromptForAgentChatId = null;
    }
    if (prompts.currentPromptForAgentChatId && !list.some((p) => p.id === prompts.currentPromptForAgentChatId)) {
      prompts.currentModelForAgentChatId = null;
      prompts.currentPromptForAgentChatId = null;
    }
    if (!prompts.currentModelForAgentChatId && models.length > 0) {
      const first = models[0];
      prompts.currentModelForAgentChatId = first.id;
      prompts.currentPromptForAgentChatId = list.find((p) => p.modelId === first.id && p.promptType === 'chat')?.id ?? null;
    }
  }

  const placeholder = computed(() =>
    model.value && prompt.value ? 'Message ' + model.value.name + ' \u2022 ' + prompt.value.title + '...' : 'Message AI...',
  );

  return { prompts, options, prompt, model, offersEffort, effortOptions, choosePrompt, settleChoice, placeholder };
}
