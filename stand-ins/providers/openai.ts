// OpenAI-compatible chat completions (OpenAI, Groq, OpenRouter, LM Studio): server-sent events
// ending in "[DONE]", or one JSON answer; tool calls; each provider's own key check and error body.
import type http from 'node:http';
import { sendJson } from '../lib/http.ts';
import {
  argumentPieces,
  argumentText,
  makeId,
  textPieces,
  waitBeforeAnswer,
  writeStream,
  type Script,
  type ScriptedAnswer,
  type Target,
} from './script.ts';

export type OpenAiFlavour = 'openai' | 'groq' | 'openrouter' | 'lmstudio';

/** Key formats of the providers; LM Studio checks no key at all. */
const keyFormats: Record<Exclude<OpenAiFlavour, 'lmstudio'>, RegExp> = {
  openai: /^sk-(?!ant-|or-)[A-Za-z0-9_-]{16,}$/,
  groq: /^gsk_[A-Za-z0-9]{16,}$/,
  openrouter: /^sk-or-[A-Za-z0-9_-]{16,}$/,
};

const defaultErrors: Record<number, { type: string; code: string | null; message: string }> = {
  400: { type: 'invalid_request_error', code: null, message: 'Invalid request.' },
  401: { type: 'invalid_request_error', code: 'invalid_api_key', message: 'Incorrect API key provided.' },
  403: { type: 'invalid_request_error', code: 'unsupported_country_region_territory', message: 'Country, region, or territory not supported' },
  404: { type: 'invalid_request_error', code: 'model_not_found', message: 'The model does not exist or you do not have access to it.' },
  429: { type: 'requests', code: 'rate_limit_exceeded', message: 'Rate limit reached for requests. Please try again later.' },
  500: { type: 'server_error', code: null, message: 'The server had an error while processing your request. Sorry about that!' },
  503: { type: 'server_error', code: null, message: 'The engine is currently overloaded, please try again later' },
};

export function openAiErrorBody(flavour: OpenAiFlavour, status: number, message?: string, type?: string) {
  const known = defaultErrors[status] ?? { type: 'server_error', code: null, message: `Request failed with status ${status}.` };
  if (flavour === 'openrouter') return { error: { code: status, message: message ?? known.message } };
  return { error: { message: message ?? known.message, type: type ?? known.type, param: null, code: type === 'insufficient_quota' ? type : known.code } };
}

/** The provider's 401 answer for a missing or malformed key, or null when the key passes. */
export function checkBearerKey(flavour: OpenAiFlavour, authorization: string | undefined) {
  if (flavour === 'lmstudio') return null;
  const key = /^Bearer (.+)$/.exec(authorization ?? '')?.[1]?.trim();
  if (key && keyFormats[flavour].test(key)) return null;
  if (flavour === 'openrouter') {
    return { error: { code: 401, message: key ? 'User not found.' : 'No auth credentials found' } };
  }
  if (flavour === 'groq') return { error: { message: 'Invalid API Key', type: 'invalid_request_error', code: 'invalid_api_key' } };
  return key
    ? openAiErrorBody('openai', 401)
    : {
        error: {
          message:
            "You didn't provide an API key. You need to provide your API key in an Authorization header using Bearer auth (i.e. Authorization: Bearer YOUR_KEY).",
          type: 'invalid_request_error',
          param: null,
          code: null,
        },
      };
}

interface ChatBody {
  model?: unknown;
  messages?: unknown;
  stream?: unknown;
  stream_options?: { include_usage?: boolean };
}

export async function handleChatCompletions(
  flavour: OpenAiFlavour,
  script: Script,
  req: http.IncomingMessage,
  res: http.ServerResponse,
  body: unknown,
): Promise<void> {
  const target: Target = flavour;
  const refusal = checkBearerKey(flavour, req.headers.authorization);
  if (refusal) return sendJson(res, 401, refusal);
  const request = (body ?? {}) as ChatBody;
  if (typeof request.model !== 'string' || request.model === '') {
    return sendJson(res, 400, openAiErrorBody(flavour, 400, 'you must provide a model parameter'));
  }
  if (!Array.isArray(request.messages) || request.messages.length === 0) {
    return sendJson(res, 400, openAiErrorBody(flavour, 400, "Missing required parameter: 'messages'."));
  }
  const answer = script.next(target);
  if (!(await waitBeforeAnswer(req, answer))) return;
  if (answer.status && answer.status >= 400) {
    return sendJson(res, answer.status, openAiErrorBody(flavour, answer.status, answer.errorMessage, answer.errorType));
  }
  const model = request.model;
  if (request.stream === true) {
    const parts = streamParts(model, answer, request.stream_options?.include_usage === true);
    await writeStream(req, res, 'text/event-stream; charset=utf-8', parts, answer);
    return;
  }
  sendJson(res, 200, completion(model, answer));
}

function finishReason(answer: ScriptedAnswer): string {
  return answer.finishReason ?? (answer.toolCalls?.length ? 'tool_calls' : 'stop');
}

function usage(answer: ScriptedAnswer, text: string) {
  const prompt = answer.usage?.input ?? 12;
  const completionTokens = answer.usage?.output ?? Math.max(1, Math.ceil(text.length / 4));
  return { prompt_tokens: prompt, completion_tokens: completionTokens, total_tokens: prompt + completionTokens };
}

function completion(model: string, answer: ScriptedAnswer) {
  const text = textPieces(answer).join('');
  const toolCalls = answer.toolCalls?.map((call) => ({
    id: call.id ?? makeId('call_'),
    type: 'function',
    function: { name: call.name, arguments: argumentText(call) },
  }));
  return {
    id: makeId('chatcmpl-'),
    object: 'chat.completion',
    created: Math.floor(Date.now() / 1000),
    model,
    choices: [
      {
        index: 0,
        message: { role: 'assistant', content: toolCalls?.length && !answer.text ? null : text, refusal: null, ...(toolCalls?.length ? { tool_calls: toolCalls } : {}) },
        logprobs: null,
        finish_reason: finishReason(answer),
      },
    ],
    usage: usage(answer, text),
  };
}

function streamParts(model: string, answer: ScriptedAnswer, includeUsage: boolean): string[] {
  const id = makeId('chatcmpl-');
  const created = Math.floor(Date.now() / 1000);
  const chunk = (delta: Record<string, unknown>, finish: string | null = null, extra: Record<string, unknown> = {}) =>
    `data: ${JSON.stringify({ id, object: 'chat.completion.chunk', created, model, choices: [{ index: 0, delta, logprobs: null, finish_reason: finish }], ...extra })}\n\n`;
  const pieces = textPieces(answer);
  const parts = [chunk({ role: 'assistant', content: '', refusal: null })];
  for (const piece of pieces) parts.push(chunk({ content: piece }));
  for (const [index, call] of (answer.toolCalls ?? []).entries()) {
    const [first = '', ...rest] = argumentPieces(call);
    parts.push(chunk({ tool_calls: [{ index, id: call.id ?? makeId('call_'), type: 'function', function: { name: call.name, arguments: first } }] }));
    for (const piece of rest) parts.push(chunk({ tool_calls: [{ index, function: { arguments: piece } }] }));
  }
  if (answer.streamError) {
    parts.push(`data: ${JSON.stringify({ error: { message: answer.streamError.message, type: answer.streamError.type ?? 'server_error', param: null, code: null } })}\n\n`);
    return parts;
  }
  parts.push(chunk({}, finishReason(answer)));
  if (includeUsage) {
    parts.push(`data: ${JSON.stringify({ id, object: 'chat.completion.chunk', created, model, choices: [], usage: usage(answer, pieces.join('')) })}\n\n`);
  }
  parts.push('data: [DONE]\n\n');
  return parts;
}
