import type { EngineCall } from './context';
import { finishOutput, toWireMessages } from './context';
import { CloudAnswerSplitter, parseCloudMeta, streamCloudPost } from './cloudStream';
import { INPUT_TOO_LONG, metaErrorNotice, metaInfoNotice, negativeNotice } from './notices';
import { formatRawChatPrompt } from '../../lib/prompt/rawFormat';
import { removeTrailingStopStrings, splitStopStrings } from '../../lib/prompt/stopStrings';
import { newLastPromptEntry } from './requestConsole';

/** A failure the cloud reported in its answer; it was shown to the writer already. */
export class CloudMetaError extends Error {
  constructor(message: string) {
    super(message || 'The cloud model reported an error.');
    this.name = 'CloudMetaError';
  }
}

export function buildCloudBody(call: EngineCall, payload: { input: string } | { messages: unknown[] }) {
  const { constructed: c, request } = call;
  const m = c.model;
  const langs = call.deps.dialogLanguages();
  const target = request.prompt.targetLanguage?.code ?? langs.target?.code;
  const source = request.prompt.sourceLanguage?.code ?? langs.source?.code;
  const isChat = 'messages' in payload;
  return {
    callType: m.type,
    inferenceEngine: m.args?.inferenceEngine,
    apiUrl: m.args?.url,
    ...payload,
    modelName: m.modelName,
    modelQuants: m.modelQuants,
    contextSize: m.contextSize,
    gpuLayers: m.gpuLayers,
    translationOptions: target || source ? { sourceLanguage: source, targetLanguage: target } : undefined,
    antiPrompts: m.defaultStopStrings,
    temperature: isChat && m.hasTemperature === false ? undefined : c.temperature,
    maxTokens: c.maxTokens,
    topP: c.topP,
    minP: c.minP,
    topK: c.topK,
    repeatPenalty: c.repeatPenalty,
    frequencyPenalty: c.frequencyPenalty,
    presencePenalty: c.presencePenalty,
    reasoningEffort: c.reasoningEffort,
    jsonMode: false,
    tools: request.tools ?? undefined,
  };
}

export async function runCloudEngine(call: EngineCall): Promise<void> {
  const { constructed: c, result, deps, request } = call;
  const callType = c.model.args?.apiCallType;
  let action: string;
  let body: unknown;
  let consoleInput: string;
  if (callType === 'raw') {
    const input = formatRawChatPrompt(
      c.systemPrefix,
      c.systemSuffix,
      c.userPrefix,
      c.userSuffix,
      c.assistantPrefix,
      c.assistantSuffix,
      c.textMessages,
      deps.toPromptText,
    );
    if (c.maxTokens != null && (await deps.countTokens(input)) > c.maxTokens) {
      deps.notify(negativeNotice(INPUT_TOO_LONG));
      result.error = INPUT_TOO_LONG;
      throw new Error(INPUT_TOO_LONG);
    }
    action = 'RawPromptStream';
    body = buildCloudBody(call, { input });
    consoleInput = input;
  } else if (callType === 'chat') {
    const messages = toWireMessages(c);
    action = 'ChatPromptStream';
    body = buildCloudBody(call, { messages });
    consoleInput = JSON.stringify(messages);
  } else {
    throw new Error(`Unsupported call type for a cloud model: ${callType ?? '(none)'}`);
  }
  call.entry = deps.pushLastPrompt(newLastPromptEntry(c.model.modelName ?? '', consoleInput, result));
  console.log('Prompting with:', body);
  const idToken = await deps.getIdToken();
  const splitter = new CloudAnswerSplitter();

  await new Promise<void>((resolve, reject) => {
    void streamCloudPost(
      idToken,
      body,
      (chunk) => {
        result.waitingForResponse = false;
        if (splitter.meta !== null) {
          splitter.push(chunk);
          return;
        }
        const piece = splitter.push(chunk);
        // The splitter holds the answer so far (a marker begun in an earlier chunk is cut off).
        result.text = splitter.text;
        result.originalText = splitter.text;
        request.onOutput?.(result.text, piece, false, false, request, result);
      },
      resolve,
      reject,
      call.controller,
      'Prompt',
      action,
      deps.urls.cloudApiBaseUrl,
      deps.fetch,
    );
  });

  const meta = parseCloudMeta(splitter.meta);
  result.meta = splitter.meta;
  if (meta.kind === 'error') {
    // the error is the answer's end: what streamed before it is no answer to keep
    result.text = '';
    result.originalText = '';
    deps.notify(metaErrorNotice(meta.message));
    throw new CloudMetaError(meta.message);
  }
  finishOutput(call);
  if (meta.kind === 'info') deps.notify(metaInfoNotice(meta.message));
  else if (meta.kind === 'stats') result.stats = meta.stats;
  const stops = splitStopStrings(c.model.defaultStopStrings);
  result.text = removeTrailingStopStrings(result.text, stops);
  result.originalText = removeTrailingStopStrings(result.originalText, stops);
  if (!request.noTrim) {
    result.text = result.text.trim();
    result.originalText = result.originalText.trim();
  }
}

