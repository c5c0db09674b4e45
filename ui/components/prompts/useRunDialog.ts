// The run dialog's view of the store's dialog state: the request, its prompt and model, the chosen
// creativity and reasoning effort, whether it may run, and the three ways it ends (run, preview,
// run from the preview).
import { computed } from 'vue';
import type { ConstructedPrompt, PromptParameterValue, PromptRequest } from '../../lib/prompt/records';
import { supportsReasoningEffort } from '../../lib/records/prompts';
import type { ModelDefinition, PromptDefinition } from '../../lib/types';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import { creativityOf, parametersValid, type CreativityChoice } from './runDialogModel';

export function useRunDialog() {
  const prompts = usePromptsStore();
  const layout = useLayoutStore();

  const request = computed(() => prompts.currentPromptConfirmationRequest as PromptRequest | null);
  const prompt = computed(() => (request.value?.prompt ?? null) as PromptDefinition | null);
  const model = computed<ModelDefinition | null>(
    () => prompts.getModel(request.value?.forceModelId || prompt.value?.modelId) ?? null,
  );
  const modelId = computed({
    get: () => model.value?.id ?? null,
    set: (id: string | null) => {
      if (request.value) request.value.forceModelId = id;
    },
  });
  const creativity = computed<CreativityChoice>({
    get: () => creativityOf(request.value?.forceTemperature),
    set: (choice) => {
      if (request.value) request.value.forceTemperature = choice.value;
    },
  });
  const reasoningEffort = computed({
    get: () => request.value?.reasoningEffort ?? null,
    set: (effort: string | null) => {
      if (request.value) request.value.reasoningEffort = effort;
    },
  });
  const reasoning = computed(() => supportsReasoningEffort(model.value));
  const valid = computed(() => parametersValid(prompts.promptParametersValue as PromptParameterValue[]));
  const isAgentRun = computed(() => !!request.value?.agent);

  function run() {
    const r = request.value;
    if (!r || !valid.value) return;
    prompts.promptParametersShown = false;
    r.previewOnly = false;
    void prompts.executePromptRequest(r);
  }

  async function preview() {
    const r = request.value;
    if (!r || !valid.value) return;
    r.previewOnly = true;
    const constructed = await prompts.executePromptRequest(r);
    if (!constructed) return;
    layout.promptPreview = constructed as never;
    layout.promptPreviewShown = true;
  }

  function runFromPreview() {
    const r = request.value;
    if (!r || !valid.value) return;
    prompts.promptParametersShown = false;
    layout.promptPreviewShown = false;
    r.previewOnly = false;
    r.forceInput = layout.promptPreview as ConstructedPrompt;
    void prompts.executePromptRequest(r);
  }

  function closePreview() {
    layout.promptPreviewShown = false;
    if (request.value) request.value.previewOnly = false;
  }

  return { request, prompt, model, modelId, creativity, reasoningEffort, reasoning, valid, isAgentRun, run, preview, runFromPreview, closePreview };
}
