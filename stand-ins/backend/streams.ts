// The AI answers of the backend: the two cloud prompt streams (plain chunked text, then the
// "[[META]]" trailer), the unstreamed OpenAI-compatible chat completion with tool calls, and the
// server-side agent's event stream. What they answer is scripted by tests through the control routes.
import http from 'node:http';
import { randomUUID } from 'node:crypto';
import { type ScriptedAnswer, onlyDelays, scriptedChunks, writeChunks, writeScripted } from '../lib/control.ts';
import { delay, sendJson } from '../lib/http.ts';

export const DEFAULT_CLOUD_TEXT = 'This is the cloud answer.';
export const DEFAULT_AGENT_TEXT = "This is the agent's answer.";
export const GUEST_REFUSAL = '[[META]][[ERROR]]Tolvane Cloud AI prompting not available to guests.';

/** Splits a text into pieces of a given size (the last may be shorter). */
export function splitText(value: string, size: number): string[] {
  if (size <= 0 || value.length <= size) return value ? [value] : [];
  const out: string[] = [];
  for (let i = 0; i < value.length; i += size) out.push(value.slice(i, i + size));
  return out;
}

/**
 * Cloud stream. Script fields: `chunks` (the whole body, boundaries anywhere, marker included), or
 * `text` with `chunkSize` and `meta` (sent as "[[META]]" + meta). Default: a short text and its stats.
 */
export async function answerCloudStream(res: http.ServerResponse, script: ScriptedAnswer | undefined, guest: boolean): Promise<void> {
  const headers = { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-cache' };
  if (guest) {
    await writeChunks(res, 403, headers, [GUEST_REFUSAL]);
    return;
  }
  const answer = script && !onlyDelays(script) ? script : { ...(script ?? {}) };
  if (answer.delayMs) await delay(answer.delayMs);
  let chunks = scriptedChunks(answer);
  if (!chunks) {
    const body = typeof answer.text === 'string' ? answer.text : DEFAULT_CLOUD_TEXT;
    const meta =
      typeof answer.meta === 'string'
        ? answer.meta
        : answer.text === undefined
          ? `[[STATS]]${JSON.stringify({ inputTokens: 12, outputTokens: 6 })}`
          : undefined;
    const pieces = splitText(body, typeof answer.chunkSize === 'number' ? answer.chunkSize : 8);
    if (meta !== undefined) pieces.push(`[[META]]${meta}`);
    chunks = pieces;
  }
  await writeChunks(res, answer.status ?? 200, { ...headers, ...(answer.headers ?? {}) }, chunks, answer);
}

interface ScriptedToolCall {
  id?: string;
  name: string;
  arguments: string | Record<string, unknown>;
}

/**
 * OpenAI-compatible chat completion, not streamed. Script fields: `content`, `toolCalls`
 * ({ id?, name, arguments }), `finishReason`, `usage`; or a raw `body`/`status` (errors).
 */
export async function answerChatCompletion(res: http.ServerResponse, request: Record<string, unknown>, script: ScriptedAnswer | undefined): Promise<void> {
  if (script && (script.status !== undefined || script.body !== undefined || scriptedChunks(script))) {
    await writeScripted(res, script, 'application/json');
    return;
  }
  if (script?.delayMs) await delay(script.delayMs);
  if (!Array.isArray(request.messages)) {
    sendJson(res, 400, { error: { message: 'messages is required', type: 'invalid_request_error', code: null, param: 'messages' } });
    return;
  }
  const toolCalls = Array.isArray(script?.toolCalls)
    ? (script.toolCalls as ScriptedToolCall[]).map((call, i) => ({
        id: call.id ?? `call_${i}_${randomUUID().slice(0, 8)}`,
        type: 'function',
        function: {
          name: call.name,
          arguments: typeof call.arguments === 'string' ? call.arguments : JSON.stringify(call.arguments ?? {}),
        },
      }))
    : [];
  const content = typeof script?.content === 'string' ? script.content : toolCalls.length ? null : DEFAULT_CLOUD_TEXT;
  const message: Record<string, unknown> = { role: 'assistant', content, refusal: null };
  if (toolCalls.length) message.tool_calls = toolCalls;
  sendJson(res, 200, {
    id: `chatcmpl-${randomUUID()}`,
    object: 'chat.completion',
    created: Math.floor(Date.now() / 1000),
    model: typeof request.model === 'string' ? request.model : 'unknown',
    choices: [
      {
        index: 0,
        message,
        logprobs: null,
        finish_reason: typeof script?.finishReason === 'string' ? script.finishReason : toolCalls.length ? 'tool_calls' : 'stop',
      },
    ],
    usage: script?.usage ?? { prompt_tokens: 12, completion_tokens: 6, total_tokens: 18 },
  });
}

export interface AgentEvent {
  event?: string;
  id?: string;
  /** JSON value, or a text sent as it is. */
  data: unknown;
}

export function formatSseEvent(event: AgentEvent): string {
  const lines: string[] = [];
  if (event.event) lines.push(`event: ${event.event}`);
  if (event.id) lines.push(`id: ${event.id}`);
  const data = typeof event.data === 'string' ? event.data : JSON.stringify(event.data);
  for (const line of data.split('\n')) lines.push(`data: ${line}`);
  return lines.join('\n') + '\n\n';
}

/** A default agent turn: a status, the answer in two message chunks, then the finish. */
export function defaultAgentEvents(): AgentEvent[] {
  const id = `run-${randomUUID()}`;
  const metadata = { ls_provider: 'openai', ls_model_name: 'stand-in-model', langgraph_node: 'model' };
  const chunk = (content: unknown[], extra: Record<string, unknown> = {}) => ({
    data: {
      type: 'messages',
      token: {
        type: 'AIMessageChunk',
        id,
        content,
        tool_call_chunks: [],
        response_metadata: { model_name: 'stand-in-model', model_provider: 'openai' },
        ...extra,
      },
      metadata,
    },
  });
  return [
    { data: { type: 'status', message: 'Reading the project' } },
    chunk([{ type: 'text', text: "This is the agent's " }]),
    chunk(['answer.'], { usage_metadata: { total_tokens: 18, input_tokens: 12, output_tokens: 6 } }),
    { data: { tokens: 18, finish_reason: 'stop' } },
  ];
}

/** Agent stream. Script fields: `events` (see AgentEvent) or raw `chunks`; `status` for HTTP errors. */
export async function answerAgentStream(res: http.ServerResponse, script: ScriptedAnswer | undefined): Promise<void> {
  if (script?.status !== undefined && script.status >= 400) {
    await writeScripted(res, script);
    return;
  }
  if (script?.delayMs) await delay(script.delayMs);
  const chunks = (script && scriptedChunks(script)) ?? ((script?.events as AgentEvent[] | undefined) ?? defaultAgentEvents()).map(formatSseEvent);
  await writeChunks(
    res,
    script?.status ?? 200,
    { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-cache', ...(script?.headers ?? {}) },
    chunks,
    script ?? {},
  );
}
