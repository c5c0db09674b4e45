import OpenAI from 'openai';
import type { ConstructedPrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import type { EngineDeps } from './context';
import { CLIENT_MAX_RETRIES, PLACEHOLDER_API_KEY, errorText } from './clientOptions';
import { newLastPromptEntry } from './requestConsole';

/** One unstreamed chat completion at the backend's OpenAI-compatible endpoint, tools included. */
export async function runSimpleCompletion(
  request: PromptRequest,
  result: PromptResultRecord,
  constructed: ConstructedPrompt,
  deps: EngineDeps,
): Promise<PromptResultRecord> {
  const m = constructed.model;
  result.model = m;
  result.temperature = constructed.temperature;
  result.reasoningEffort = constructed.reasoningEffort;
  result.executedTextMessages = constructed.textMessages.map((x) => ({ ...x }));
  result.waitingForResponse = true;
  const token = await deps.getIdToken();
  const client = new OpenAI({
    apiKey: PLACEHOLDER_API_KEY,
    baseURL: deps.urls.cloudApiBaseUrl + 'OpenAiPrompt/v1/',
    dangerouslyAllowBrowser: true,
    maxRetries: CLIENT_MAX_RETRIES,
    // The backend reads the bare ID token; it is set on this client only.
    defaultHeaders: token ? { Authorization: token } : undefined,
    ...(deps.fetch ? { fetch: deps.fetch } : {}),
  });
  const messages = constructed.textMessages.map((x) => ({
    role: x.type,
    tool_call_id: x.toolCallId,
    name: x.name,
    content: x.text,
    ...(x.toolCalls && x.toolCalls.length > 0 ? { tool_calls: x.toolCalls } : {}),
  }));
  const entry = deps.pushLastPrompt(newLastPromptEntry(m.modelName ?? '', JSON.stringify(messages), result));
  try {
    const body: Record<string, unknown> = {
      model: m.modelName,
      messages,
      temperature: m.hasTemperature === false ? undefined : constructed.temperature,
      reasoning_effort: constructed.reasoningEffort,
      max_completion_tokens: constructed.maxTokens,
      tools: request.tools && request.tools.length > 0 ? request.tools : undefined,
    };
    result.completionResponse = await client.chat.completions.create(
      body as unknown as OpenAI.ChatCompletionCreateParamsNonStreaming,
      { signal: request.abortController?.signal },
    );
    result.waitingForResponse = false;
    return result;
  } catch (error) {
    result.waitingForResponse = false;
    const text = errorText(error, [token]);
    entry.error = text;
    result.error = text;
    throw error;
  } finally {
    result.isGenerating = false;
  }
}
