import { Ollama } from 'ollama/browser';
import type { EngineCall } from './context';
import { appendPiece, finishOutput, toWireMessages } from './context';
import { formatRawChatPrompt } from '../../lib/prompt/rawFormat';
import { splitStopStrings } from '../../lib/prompt/stopStrings';
import { newLastPromptEntry } from './requestConsole';
import { modelServerFetch } from './clientOptions';

/** An Ollama client whose every request also ends when the given signal aborts. */
export function createOllamaClient(host: string | undefined, signal?: AbortSignal, fetchImpl?: typeof fetch): Ollama {
  const base = modelServerFetch(fetchImpl) ?? fetch;
  const wired: typeof fetch = (input, init) => {
    const own = init?.signal;
    const joined = signal && own ? AbortSignal.any([signal, own]) : (signal ?? own ?? undefined);
    return base(input, { ...init, signal: joined });
  };
  return new Ollama({ ...(host ? { host } : {}), fetch: wired });
}

export async function runOllamaEngine(call: EngineCall): Promise<void> {
  const c = call.constructed;
  const m = c.model;
  const client = createOllamaClient(m.args?.url, call.signal, call.deps.fetch);
  const onAbort = () => client.abort();
  call.signal.addEventListener('abort', onAbort);
  try {
    const options: Record<string, unknown> = {
      top_k: c.topK,
      top_p: c.topP,
      temperature: c.temperature,
      repeat_penalty: c.repeatPenalty,
      frequency_penalty: c.frequencyPenalty,
      presence_penalty: c.presencePenalty,
      num_ctx: m.contextSize,
      num_predict: c.maxTokens,
    };
    if (m.args?.apiCallType === 'raw') {
      const prompt = formatRawChatPrompt(
        c.systemPrefix,
        c.systemSuffix,
        c.userPrefix,
        c.userSuffix,
        c.assistantPrefix,
        c.assistantSuffix,
        c.textMessages,
        call.deps.toPromptText,
      );
      const stop = splitStopStrings(m.defaultStopStrings);
      if (stop.length > 0) options.stop = stop;
      call.entry = call.deps.pushLastPrompt(newLastPromptEntry(m.modelName ?? '', prompt, call.result));
      const parts = await client.generate({ model: m.modelName ?? '', prompt, raw: true, stream: true, options });
      for await (const part of parts) appendPiece(call, part.response ?? '');
    } else {
      const messages = toWireMessages(c);
      call.entry = call.deps.pushLastPrompt(
        newLastPromptEntry(m.modelName ?? '', JSON.stringify(messages), call.result),
      );
      const parts = await client.chat({ model: m.modelName ?? '', messages, stream: true, options });
      for await (const part of parts) appendPiece(call, part.message?.content ?? '');
    }
    finishOutput(call);
  } finally {
    call.signal.removeEventListener('abort', onAbort);
  }
}
