// What tests script into the provider stand-ins, the request log, and the writer that puts a
// streamed answer on the wire with the chunk boundaries, delays and breaks a test asked for.
import type http from 'node:http';
import { delay } from '../lib/http.ts';

/** Names of the answer queues: one per provider mount, plus the local servers' extra endpoints. */
export const targets = ['openai', 'groq', 'openrouter', 'lmstudio', 'anthropic', 'ollama', 'ollama-pull', 'sd'] as const;
export type Target = (typeof targets)[number];

export interface ScriptedToolCall {
  id?: string;
  name: string;
  /** JSON text (or an object, sent as its JSON text). */
  arguments: string | Record<string, unknown>;
  /** How the argument text is cut into stream deltas; the whole text in one delta when absent. */
  argumentPieces?: string[];
}

export interface ScriptedAnswer {
  /** Text pieces, one delta (event, NDJSON part) each. */
  text?: string | string[];
  toolCalls?: ScriptedToolCall[];
  /** An HTTP error status, answered with the provider's own error body. */
  status?: number;
  errorMessage?: string;
  /** Provider error type/code (e.g. "rate_limit_error", "insufficient_quota"). */
  errorType?: string;
  /** Wait before the answer starts. */
  delayMs?: number;
  /** Wait between two wire chunks. */
  pieceDelayMs?: number;
  /**
   * Wire chunk boundaries of a streamed body: byte offsets into the whole body (a boundary may fall
   * inside a UTF-8 character), or a fixed chunk size in bytes.
   */
  splitBytes?: number[] | number;
  /** Drop the connection after this many stream parts were written. */
  breakAfter?: number;
  /** An in-stream error sent after the text pieces, in the provider's in-stream shape. */
  streamError?: { message: string; type?: string };
  finishReason?: string;
  usage?: { input: number; output: number };
  /** txt2img answers: how many pictures. */
  images?: number;
}

export interface LoggedRequest {
  target: Target | 'control' | 'other';
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
  time: string;
}

export const defaultText = ['Hello', ' from the', ' local stand-in.'];

export class Script {
  private queues = new Map<Target, ScriptedAnswer[]>();
  readonly log: LoggedRequest[] = [];

  push(target: Target, answers: ScriptedAnswer[]): void {
    const queue = this.queues.get(target) ?? [];
    queue.push(...answers);
    this.queues.set(target, queue);
  }

  /** The next scripted answer of a queue, or an empty answer (the default behaviour). */
  next(target: Target): ScriptedAnswer {
    return this.queues.get(target)?.shift() ?? {};
  }

  pending(target: Target): number {
    return this.queues.get(target)?.length ?? 0;
  }

  record(target: LoggedRequest['target'], req: http.IncomingMessage, body: unknown): void {
    const headers: Record<string, string> = {};
    for (const [name, value] of Object.entries(req.headers)) {
      if (value !== undefined) headers[name] = Array.isArray(value) ? value.join(', ') : value;
    }
    this.log.push({ target, method: req.method ?? 'GET', path: req.url ?? '/', headers, body, time: new Date().toISOString() });
  }

  reset(): void {
    this.queues.clear();
    this.log.length = 0;
  }
}

export function isTarget(value: unknown): value is Target {
  return typeof value === 'string' && (targets as readonly string[]).includes(value);
}

export function textPieces(answer: ScriptedAnswer): string[] {
  if (answer.text === undefined) return answer.toolCalls?.length ? [] : defaultText;
  return typeof answer.text === 'string' ? [answer.text] : answer.text;
}

export function argumentText(call: ScriptedToolCall): string {
  return typeof call.arguments === 'string' ? call.arguments : JSON.stringify(call.arguments);
}

export function argumentPieces(call: ScriptedToolCall): string[] {
  return call.argumentPieces ?? [argumentText(call)];
}

/** Cuts a body into wire chunks at the requested byte offsets (or every `size` bytes). */
export function cutBytes(body: Buffer, split: number[] | number): Buffer[] {
  const offsets: number[] = [];
  if (typeof split === 'number') {
    const size = Math.max(1, Math.floor(split));
    for (let at = size; at < body.length; at += size) offsets.push(at);
  } else {
    offsets.push(...split.filter((at) => at > 0 && at < body.length).sort((a, b) => a - b));
  }
  const pieces: Buffer[] = [];
  let start = 0;
  for (const at of offsets) {
    if (at > start) pieces.push(body.subarray(start, at));
    start = at;
  }
  if (start < body.length) pieces.push(body.subarray(start));
  return pieces;
}

/**
 * Writes stream parts as the answer asks: one write per part, or the whole body re-cut at byte
 * offsets; stops when the client goes away and drops the connection after `breakAfter` parts.
 * True when the whole answer was delivered.
 */
export async function writeStream(
  req: http.IncomingMessage,
  res: http.ServerResponse,
  contentType: string,
  parts: string[],
  answer: ScriptedAnswer,
  extraHeaders: Record<string, string> = {},
): Promise<boolean> {
  let gone = false;
  res.on('close', () => {
    gone = true;
  });
  res.writeHead(200, { 'Content-Type': contentType, 'Cache-Control': 'no-cache', ...extraHeaders });
  // Without this, small writes would be coalesced and the chunk boundaries a test asked for lost.
  res.socket?.setNoDelay(true);
  const broken = answer.breakAfter !== undefined && answer.breakAfter < parts.length;
  const sent = broken ? parts.slice(0, answer.breakAfter) : parts;
  const body = Buffer.from(sent.join(''), 'utf8');
  const chunks = answer.splitBytes !== undefined ? cutBytes(body, answer.splitBytes) : sent.map((part) => Buffer.from(part, 'utf8'));
  const pause = answer.pieceDelayMs ?? (answer.splitBytes !== undefined ? 15 : 2);
  for (const [index, chunk] of chunks.entries()) {
    if (gone) return false;
    if (index > 0) await delay(pause);
    if (gone) return false;
    res.write(chunk);
  }
  if (broken) {
    await delay(pause);
    res.socket?.destroy();
    return false;
  }
  if (gone) return false;
  res.end();
  return true;
}

/** Waits for the scripted delay; false when the client left meanwhile. */
export async function waitBeforeAnswer(req: http.IncomingMessage, answer: ScriptedAnswer): Promise<boolean> {
  // The request stream itself is done once its body was read; the socket tells whether the client left.
  if (!answer.delayMs) return !req.socket.destroyed;
  let gone = false;
  const onClose = () => {
    gone = true;
  };
  req.socket.once('close', onClose);
  await delay(answer.delayMs);
  req.socket.off('close', onClose);
  return !gone && !req.socket.destroyed;
}

let counter = 0;
export function makeId(prefix: string): string {
  counter += 1;
  return `${prefix}${Date.now().toString(36)}${counter.toString(36).padStart(4, '0')}`;
}
