// The control interface every stand-in carries under "/__control/": scripted next answers per path,
// the request log, reset. A stand-in adds its own control routes (the hub broadcast, for example).
import http from 'node:http';
import { HttpError, applyCors, delay, parseJson, readBody, sendJson, sendText } from './http.ts';

/** One scripted answer. Route-specific fields (texts, tool calls, events) sit beside the generic ones. */
export interface ScriptedAnswer {
  status?: number;
  headers?: Record<string, string>;
  /** A text is sent as is, anything else as JSON. */
  body?: unknown;
  /** Body pieces written one by one, so a test can put chunk boundaries anywhere. */
  chunks?: string[];
  /** The same as raw bytes in Base64, for boundaries inside a UTF-8 character. */
  chunksBase64?: string[];
  /** Wait before the answer starts. */
  delayMs?: number;
  /** Wait between two chunks. */
  chunkDelayMs?: number;
  /** Cut the connection after this many chunks: a broken stream. */
  breakAfterChunks?: number;
  [field: string]: unknown;
}

export interface LoggedRequest {
  time: string;
  method: string;
  /** Path without the leading "/" and without the query. */
  path: string;
  query: Record<string, string>;
  headers: http.IncomingHttpHeaders;
  body: string;
}

export interface RequestContext {
  url: URL;
  path: string;
  body: Buffer;
  /** The next scripted answer for this path, taken from its queue. */
  script: ScriptedAnswer | undefined;
}

export type RouteHandler = (req: http.IncomingMessage, res: http.ServerResponse, ctx: RequestContext) => Promise<void>;
export type ControlHandler = (body: unknown, url: URL) => unknown | Promise<unknown>;

// a long `make run` session must not grow the log without end
const LOG_LIMIT = 5000;

export class ControlState {
  readonly log: LoggedRequest[] = [];

  record(entry: LoggedRequest): void {
    this.log.push(entry);
    if (this.log.length > LOG_LIMIT) this.log.splice(0, this.log.length - LOG_LIMIT);
  }

  private readonly scripts = new Map<string, ScriptedAnswer[]>();

  script(path: string, answers: ScriptedAnswer[]): void {
    const key = normalisePath(path);
    this.scripts.set(key, [...(this.scripts.get(key) ?? []), ...answers]);
  }

  take(path: string): ScriptedAnswer | undefined {
    const queue = this.scripts.get(path);
    const next = queue?.shift();
    if (queue && queue.length === 0) this.scripts.delete(path);
    return next;
  }

  reset(): void {
    this.log.length = 0;
    this.scripts.clear();
  }

  unscript(): void {
    this.scripts.clear();
  }
}

export function normalisePath(path: string): string {
  return path.replace(/^\/+/, '').split('?')[0];
}

/** True when the answer only asks for a delay and the route should answer as usual. */
export function onlyDelays(answer: ScriptedAnswer): boolean {
  return Object.keys(answer).every((k) => k === 'delayMs');
}

/** Writes a scripted answer: status, headers, then the body or its chunks, possibly cut short. */
export async function writeScripted(
  res: http.ServerResponse,
  answer: ScriptedAnswer,
  defaultType = 'text/plain; charset=utf-8',
): Promise<void> {
  if (answer.delayMs) await delay(answer.delayMs);
  const headers: Record<string, string> = { 'Content-Type': defaultType, ...(answer.headers ?? {}) };
  const chunks =
    scriptedChunks(answer) ??
    (answer.body === undefined ? [] : [typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body)]);
  if (answer.body !== undefined && typeof answer.body !== 'string' && !answer.headers?.['Content-Type']) {
    headers['Content-Type'] = 'application/json; charset=utf-8';
  }
  await writeChunks(res, answer.status ?? 200, headers, chunks, answer);
}

/** The scripted body pieces, text or raw bytes, when the answer has any. */
export function scriptedChunks(answer: ScriptedAnswer): (string | Buffer)[] | undefined {
  if (answer.chunksBase64) return answer.chunksBase64.map((piece) => Buffer.from(piece, 'base64'));
  return answer.chunks;
}

/** Streams pieces with optional pauses; destroys the socket when the script asks for a broken stream. */
export async function writeChunks(
  res: http.ServerResponse,
  status: number,
  headers: Record<string, string>,
  chunks: (string | Buffer)[],
  timing: Pick<ScriptedAnswer, 'chunkDelayMs' | 'breakAfterChunks'> = {},
): Promise<void> {
  res.writeHead(status, headers);
  res.flushHeaders();
  for (let i = 0; i < chunks.length; i++) {
    if (timing.breakAfterChunks !== undefined && i >= timing.breakAfterChunks) break;
    if (i > 0 && timing.chunkDelayMs) await delay(timing.chunkDelayMs);
    if (res.destroyed) return;
    res.write(chunks[i]);
  }
  if (timing.breakAfterChunks !== undefined) {
    // give the written pieces a moment to leave before the connection is cut
    await delay(20);
    res.socket?.destroy();
    return;
  }
  res.end();
}

export interface StandInOptions {
  name: string;
  route: RouteHandler;
  control?: Record<string, ControlHandler>;
  onReset?: () => void;
}

/** An HTTP server with CORS, the request log, scripted answers and the control routes. */
export function createStandInServer(options: StandInOptions): { server: http.Server; control: ControlState } {
  const control = new ControlState();
  const server = http.createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      const status = error instanceof HttpError ? error.status : 500;
      const message = error instanceof Error ? error.message : String(error);
      if (status === 500) console.error(`[${options.name}]`, error);
      if (!res.headersSent) sendText(res, status, message);
      else res.destroy();
    });
  });

  async function handle(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    if (applyCors(req, res)) return;
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const path = normalisePath(url.pathname);
    const body = await readBody(req);
    if (path.startsWith('__control/')) {
      await handleControl(req, res, path.slice('__control/'.length), url, body);
      return;
    }
    control.record({
      time: new Date().toISOString(),
      method: req.method ?? 'GET',
      path,
      query: Object.fromEntries(url.searchParams),
      headers: req.headers,
      body: body.toString('utf8'),
    });
    await options.route(req, res, { url, path, body, script: control.take(path) });
  }

  async function handleControl(
    req: http.IncomingMessage,
    res: http.ServerResponse,
    what: string,
    url: URL,
    body: Buffer,
  ): Promise<void> {
    const value = parseJson(body);
    if (what === 'log' && req.method === 'GET') {
      const only = url.searchParams.get('path');
      sendJson(res, 200, only ? control.log.filter((e) => e.path === normalisePath(only)) : control.log);
      return;
    }
    if (what === 'reset' && req.method === 'POST') {
      control.reset();
      options.onReset?.();
      sendJson(res, 200, { ok: true });
      return;
    }
    if (what === 'unscript' && req.method === 'POST') {
      control.unscript();
      sendJson(res, 200, { ok: true });
      return;
    }
    if (what === 'script' && req.method === 'POST') {
      const { path, answers, answer } = (value ?? {}) as { path?: string; answers?: ScriptedAnswer[]; answer?: ScriptedAnswer };
      if (!path) throw new HttpError(400, 'path is required');
      control.script(path, answers ?? (answer ? [answer] : []));
      sendJson(res, 200, { ok: true });
      return;
    }
    const extra = options.control?.[what];
    if (!extra) throw new HttpError(404, `No control route ${what}`);
    sendJson(res, 200, (await extra(value, url)) ?? { ok: true });
  }

  return { server, control };
}
