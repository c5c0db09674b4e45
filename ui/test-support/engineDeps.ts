// Engine dependencies for tests: records notifications and console entries, keys from a table.
import type { EngineDeps } from '../services/engines/context';
import type { Notice } from '../services/engines/notices';
import { pushLastPrompt, type LastPromptEntry } from '../services/engines/requestConsole';
import type { EngineModel, EnginePrompt, PromptRequest, PromptResultRecord } from '../lib/prompt/records';
import { constructPromptInput } from '../lib/prompt/construct';
import { plainTextTools } from '../lib/prompt/textTools';
import { executeConstructedPrompt } from '../services/engines/execute';
import { modelSketch, promptSketch, type Sketch } from './records';

export interface TestDeps extends EngineDeps {
  notices: Notice[];
  lastPrompts: LastPromptEntry[];
}

export function testDeps(over: Partial<EngineDeps> & { providerKeys?: Record<string, string>; modelKeys?: Record<string, string> } = {}): TestDeps {
  const notices: Notice[] = [];
  const lastPrompts: LastPromptEntry[] = [];
  const { providerKeys = {}, modelKeys = {}, ...rest } = over;
  return {
    notices,
    lastPrompts,
    urls: { cloudApiBaseUrl: 'http://127.0.0.1:9/', openAiBaseUrl: '', groqBaseUrl: '', openRouterBaseUrl: '' },
    keyForEngine: async (_id, engine) => providerKeys[engine] ?? null,
    modelKey: async (id) => modelKeys[id] ?? null,
    getIdToken: async () => null,
    isGuest: () => false,
    notify: (n) => notices.push(n),
    openApiKeysSettings: () => undefined,
    pushLastPrompt: (e) => pushLastPrompt(lastPrompts, e),
    countTokens: async (t) => t.split(/\s+/).filter(Boolean).length,
    toPromptText: (t) => t,
    dialogLanguages: () => ({}),
    openPromptUiDialog: () => undefined,
    generateImage: async () => [],
    generateImageAtUrl: async () => null,
    ...rest,
  };
}

export function newResult(request: PromptRequest): PromptResultRecord {
  return {
    request,
    prompt: request.prompt,
    text: '',
    originalText: '',
    meta: null,
    type: 'text',
    waitingForResponse: true,
    collapsed: false,
    isGenerating: true,
  };
}

export interface OutputCall {
  text: string;
  piece: string | null;
  done: boolean;
  failed: boolean;
}

/** Constructs and runs one request the way the pipeline does; collects the onOutput calls. */
export async function runOnce(
  model: EngineModel,
  deps: EngineDeps,
  opts: { text?: string; prompt?: Sketch<EnginePrompt>; request?: Partial<PromptRequest>; controller?: AbortController } = {},
) {
  const outputs: OutputCall[] = [];
  const request: PromptRequest = {
    prompt: promptSketch({ id: 'p', overrideSystemPrompt: true, systemPrompt: 'Be brief.', userPrompt: '$selection', ...opts.prompt }),
    text: opts.text ?? 'Hello there',
    abortController: opts.controller ?? new AbortController(),
    onOutput: (text, piece, done, failed) => outputs.push({ text, piece, done, failed }),
    ...opts.request,
  };
  const result = newResult(request);
  const constructed = constructPromptInput(request, {
    model,
    project: { selectedFile: null, variables: [], contextTypes: [], getFile: () => null, getContextText: () => '', getContextSummary: () => '', fileName: () => '' },
    editor: null,
    tools: plainTextTools,
    result,
  });
  let error: unknown = null;
  try {
    await executeConstructedPrompt(request, result, constructed, deps);
  } catch (e) {
    error = e;
  }
  return { result, outputs, error, request };
}

export const llamaModel = (over: Sketch<EngineModel> = {}): EngineModel =>
  modelSketch({
  id: 'm1',
  name: 'Model',
  modelName: 'llama3',
  enabled: true,
  downloaded: true,
  defaultTemperature: 0.7,
  defaultMaxTokens: 256,
  defaultTopP: 0.9,
  defaultMinP: 0.05,
  defaultTopK: 40,
  defaultRepeatPenalty: 1.1,
  defaultFrequencyPenalty: 0.1,
  defaultPresencePenalty: 0.2,
  contextSize: 4096,
  defaultStopStrings: '<|start_header_id|>,<|eot_id|>',
  defaultSystemPromptPrefix: '<s>',
  defaultSystemPromptSuffix: '</s>',
  defaultUserPromptPrefix: '<u>',
  defaultUserPromptSuffix: '</u>',
  defaultAssistantPromptPrefix: '<a>',
  defaultAssistantPromptSuffix: '</a>',
  ...over,
});
