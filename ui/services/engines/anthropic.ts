import Anthropic from '@anthropic-ai/sdk';
import type { EngineCall } from './context';
import { appendPiece, finishOutput } from './context';
import { CLIENT_MAX_RETRIES } from './clientOptions';
import { newLastPromptEntry } from './requestConsole';

export async function runAnthropicEngine(call: EngineCall, apiKey: string, baseURL?: string): Promise<void> {
  const c = call.constructed;
  const client = new Anthropic({
    apiKey,
    baseURL: baseURL || undefined,
    dangerouslyAllowBrowser: true,
    maxRetries: CLIENT_MAX_RETRIES,
    ...(call.deps.fetch ? { fetch: call.deps.fetch } : {}),
  });
  const systems = c.textMessages.filter((m) => m.type === 'system');
  const system = systems.length ? systems[systems.length - 1].text + '\n' : undefined;
  const messages = c.textMessages
    .filter((m) => m.type !== 'system')
    .map((m) => ({ role: m.type as 'user' | 'assistant', content: m.text }));
  const params = {
    system,
    temperature: c.temperature,
    top_p: c.topP,
    max_tokens: c.maxTokens as number,
    messages,
    model: c.model.modelName ?? '',
  };
  call.entry = call.deps.pushLastPrompt(newLastPromptEntry(params.model, JSON.stringify(messages), call.result));
  const stream = client.messages.stream(params, { signal: call.signal });
  let ended = false;
  stream.on('text', (delta) => {
    if (!ended) appendPiece(call, delta);
  });
  await stream.finalMessage();
  ended = true;
  finishOutput(call);
}
