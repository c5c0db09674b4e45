import OpenAI from 'openai';
import type { EngineCall } from './context';
import { appendPiece, finishOutput, toWireMessages } from './context';
import { CLIENT_MAX_RETRIES, PLACEHOLDER_API_KEY, lmStudioBaseUrl, modelServerFetch } from './clientOptions';
import { newLastPromptEntry } from './requestConsole';
import { splitStopStrings } from '../../lib/prompt/stopStrings';

export function createOpenAiClient(apiKey: string, baseURL: string | undefined, givenFetch?: typeof fetch): OpenAI {
  const fetchImpl = modelServerFetch(givenFetch);
  return new OpenAI({
    apiKey: apiKey || PLACEHOLDER_API_KEY,
    baseURL,
    dangerouslyAllowBrowser: true,
    maxRetries: CLIENT_MAX_RETRIES,
    ...(fetchImpl ? { fetch: fetchImpl } : {}),
  });
}

async function streamChat(call: EngineCall, client: OpenAI, body: Record<string, unknown>): Promise<void> {
  const c = call.constructed;
  call.entry = call.deps.pushLastPrompt(
    newLastPromptEntry(c.model.modelName ?? '', JSON.stringify(body.messages), call.result),
  );
  const stream = await client.chat.completions.create(
    body as unknown as OpenAI.ChatCompletionCreateParamsStreaming,
    { signal: call.signal },
  );
  for await (const chunk of stream) {
    appendPiece(call, chunk.choices?.[0]?.delta?.content ?? '');
  }
  finishOutput(call);
}

export async function runLmStudioEngine(call: EngineCall): Promise<void> {
  const c = call.constructed;
  const m = c.model;
  const client = createOpenAiClient(PLACEHOLDER_API_KEY, lmStudioBaseUrl(m.args?.url), call.deps.fetch);
  const stop = splitStopStrings(m.defaultStopStrings);
  const body: Record<string, unknown> = {
    model: m.modelName,
    messages: toWireMessages(c),
    stream: true,
    frequency_penalty: c.frequencyPenalty,
    presence_penalty: c.presencePenalty,
    temperature: m.hasTemperature === false ? undefined : c.temperature,
    top_p: c.topP,
    max_tokens: c.maxTokens,
  };
  if (stop.length > 0) body.stop = stop;
  await streamChat(call, client, body);
}

export async function runOpenAiEngine(call: EngineCall, apiKey: string, baseURL?: string): Promise<void> {
  const c = call.constructed;
  const m = c.model;
  const client = createOpenAiClient(apiKey, baseURL, call.deps.fetch);
  const body: Record<string, unknown> = {
    model: m.modelName,
    messages: toWireMessages(c),
    stream: true,
    frequency_penalty: c.frequencyPenalty,
    presence_penalty: c.presencePenalty,
    temperature: m.hasTemperature === false ? undefined : c.temperature,
    reasoning_effort: c.reasoningEffort,
    top_p: c.topP,
    max_completion_tokens: c.maxTokens,
  };
  await streamChat(call, client, body);
}
