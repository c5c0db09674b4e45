import type { PromptRequest } from './records';

const COPIED_FIELDS = [
  'prompt', 'text', 'userInputs', 'forceInput', 'systemPrompt', 'userPrompt', 'clear', 'forceBypassMoreParameters',
  'forceShowContextSelection', 'silent', 'onOutput', 'isPromptAgent', 'isInstructionGeneratorRequest', 'isProjectAgent',
  'promptAgent', 'isIndependentAgent', 'noTrim', 'tools', 'promptSource', 'forceTemperature', 'promptTimes',
  'previewOnly', 'forceModelId', 'executedTextMessages', 'appendMessages', 'contextTypes', 'parametersValue',
  'reasoningEffort', 'useRawHtml', 'resultTitle', 'runOutputs', 'runSelection',
] as const;

const LIST_FIELDS = new Set([
  'userInputs', 'tools', 'executedTextMessages', 'appendMessages', 'contextTypes', 'parametersValue', 'runOutputs',
]);

/** A copy of a request for another run; lists are copied one level deep. */
export function clonePromptRequest(request: PromptRequest, keepAbortController = false): PromptRequest {
  const copy: Record<string, unknown> = {};
  const from = request as unknown as Record<string, unknown>;
  for (const field of COPIED_FIELDS) {
    const value = from[field];
    if (LIST_FIELDS.has(field)) copy[field] = Array.isArray(value) ? [...value] : null;
    else if (field === 'text' && Array.isArray(value)) copy[field] = [...value];
    else copy[field] = value;
  }
  const out = copy as unknown as PromptRequest;
  out.abortController = keepAbortController
    ? (request.abortController ?? null)
    : request.abortController
      ? new AbortController()
      : null;
  return out;
}
