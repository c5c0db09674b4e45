// Anthropic messages: named server-sent events (message_start ... message_stop, error) or one JSON
// message; checks the headers the client sends (the key, anthropic-version, the browser flag).
import type http from 'node:http';
import { sendJson } from '../lib/http.ts';
import { argumentPieces, argumentText, makeId, textPieces, waitBeforeAnswer, writeStream, type Script, type ScriptedAnswer } from './script.ts';

const keyFormat = /^sk-ant-[A-Za-z0-9_-]{16,}$/;

const errorTypes: Record<number, string> = {
  400: 'invalid_request_error',
  401: 'authentication_error',
  402: 'billing_error',
  403: 'permission_error',
  404: 'not_found_error',
  413: 'request_too_large',
  429: 'rate_limit_error',
  500: 'api_error',
  504: 'timeout_error',
  529: 'overloaded_error',
};

export function anthropicErrorBody(status: number, message: string, type?: string) {
  return { type: 'error', error: { type: type ?? errorTypes[status] ?? 'api_error', message }, request_id: makeId('req_') };
}

/** The refusal for a request whose headers the real service would refuse, or null. */
export function checkAnthropicHeaders(headers: http.IncomingHttpHeaders): { status: number; body: unknown } | null {
  // Current clients send the key as a bearer token, older ones in x-api-key; the service takes both.
  const key = headers['x-api-key'] || /^Bearer (.+)$/.exec(headers.authorization ?? '')?.[1];
  if (typeof key !== 'string' || key === '') return { status: 401, body: anthropicErrorBody(401, 'x-api-key header is required') };
  if (!keyFormat.test(key)) return { status: 401, body: anthropicErrorBody(401, 'invalid x-api-key') };
  if (!headers['anthropic-version']) return { status: 400, body: anthropicErrorBody(400, 'anthropic-version: header is required') };
  // Requests made from a web page are refused unless the client says it knows the key is exposed.
  if (headers.origin && headers['anthropic-dangerous-direct-browser-access'] !== 'true') {
    return { status: 401, body: anthropicErrorBody(401, "CORS requests must set 'anthropic-dangerous-direct-browser-access' header") };
  }
  return null;
}

interface MessagesBody {
  model?: unknown;
  max_tokens?: unknown;
  messages?: unknown;
  stream?: unknown;
}

export async function handleMessages(script: Script, req: http.IncomingMessage, res: http.ServerResponse, body: unknown): Promise<void> {
  const refusal = checkAnthropicHeaders(req.headers);
  if (refusal) return sendJson(res, refusal.status, refusal.body);
  const request = (body ?? {}) as MessagesBody;
  if (typeof request.model !== 'string' || request.model === '') return sendJson(res, 400, anthropicErrorBody(400, 'model: Field required'));
  if (typeof request.max_tokens !== 'number') return sendJson(res, 400, anthropicErrorBody(400, 'max_tokens: Field required'));
  if (!Array.isArray(request.messages) || request.messages.length === 0) {
    return sendJson(res, 400, anthropicErrorBody(400, 'messages: at least one message is required'));
  }
  const answer = script.next('anthropic');
  if (!(await waitBeforeAnswer(req, answer))) return;
  if (answer.status && answer.status >= 400) {
    return sendJson(res, answer.status, anthropicErrorBody(answer.status, answer.errorMessage ?? 'Error', answer.errorType));
  }
  if (request.stream === true) {
    await writeStream(req, res, 'text/event-stream; charset=utf-8', streamEvents(request.model, answer), answer, { 'request-id': makeId('req_') });
    return;
  }
  sendJson(res, 200, message(request.model, answer));
}

function stopReason(answer: ScriptedAnswer): string {
  return answer.finishReason ?? (answer.toolCalls?.length ? 'tool_use' : 'end_turn');
}

function message(model: string, answer: ScriptedAnswer) {
  const text = textPieces(answer).join('');
  const content: unknown[] = [];
  if (text) content.push({ type: 'text', text });
  for (const call of answer.toolCalls ?? []) {
    content.push({ type: 'tool_use', id: call.id ?? makeId('toolu_'), name: call.name, input: JSON.parse(argumentText(call)) });
  }
  return {
    id: makeId('msg_'),
    type: 'message',
    role: 'assistant',
    model,
    content,
    stop_reason: stopReason(answer),
    stop_sequence: null,
    usage: { input_tokens: answer.usage?.input ?? 12, output_tokens: answer.usage?.output ?? Math.max(1, Math.ceil(text.length / 4)) },
  };
}

function streamEvents(model: string, answer: ScriptedAnswer): string[] {
  const event = (name: string, data: unknown) => `event: ${name}\ndata: ${JSON.stringify(data)}\n\n`;
  const pieces = textPieces(answer);
  const start = message(model, { ...answer, text: [], toolCalls: [] });
  const events = [event('message_start', { type: 'message_start', message: { ...start, content: [], stop_reason: null, usage: { ...start.usage, output_tokens: 1 } } })];
  let index = 0;
  if (pieces.length) {
    events.push(event('content_block_start', { type: 'content_block_start', index, content_block: { type: 'text', text: '' } }));
    events.push(event('ping', { type: 'ping' }));
    for (const text of pieces) events.push(event('content_block_delta', { type: 'content_block_delta', index, delta: { type: 'text_delta', text } }));
    if (answer.streamError) {
      events.push(event('error', anthropicErrorBody(500, answer.streamError.message, answer.streamError.type ?? 'overloaded_error')));
      return events;
    }
    events.push(event('content_block_stop', { type: 'content_block_stop', index }));
    index += 1;
  } else if (answer.streamError) {
    events.push(event('error', anthropicErrorBody(500, answer.streamError.message, answer.streamError.type ?? 'overloaded_error')));
    return events;
  }
  for (const call of answer.toolCalls ?? []) {
    events.push(event('content_block_start', { type: 'content_block_start', index, content_block: { type: 'tool_use', id: call.id ?? makeId('toolu_'), name: call.name, input: {} } }));
    for (const partial_json of argumentPieces(call)) {
      events.push(event('content_block_delta', { type: 'content_block_delta', index, delta: { type: 'input_json_delta', partial_json } }));
    }
    events.push(event('content_block_stop', { type: 'content_block_stop', index }));
    index += 1;
  }
  const output = answer.usage?.output ?? Math.max(1, Math.ceil(pieces.join('').length / 4));
  events.push(event('message_delta', { type: 'message_delta', delta: { stop_reason: stopReason(answer), stop_sequence: null }, usage: { output_tokens: output } }));
  events.push(event('message_stop', { type: 'message_stop' }));
  return events;
}
