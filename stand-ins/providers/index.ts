// The AI provider stand-ins: one port for the hosted providers and the image generator, one for a
// local Ollama server, one for a local LM Studio server; all share one script and request log.
import http from 'node:http';
import { applyCors, closeServer, HttpError, listenLoopback, parseJson, readBody, sendEmpty, sendJson, sendText } from '../lib/http.ts';
import { handleMessages } from './anthropic.ts';
import { handleTxt2Img } from './images.ts';
import { handleDelete, handleGenerateOrChat, handlePull, OllamaModels } from './ollama.ts';
import { handleChatCompletions } from './openai.ts';
import { isTarget, Script, type LoggedRequest, type ScriptedAnswer, type Target } from './script.ts';

export type { ScriptedAnswer, ScriptedToolCall, LoggedRequest, Target } from './script.ts';

export const seededLmStudioModels = ['bartowski/Phi-3.5-mini-instruct-GGUF', 'lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF'];

export interface ProvidersOptions {
  port?: number;
  ollamaPort?: number;
  lmStudioPort?: number;
  /**
   * The local servers' own rule for browser requests, as a stock Ollama or LM Studio has it: a
   * request whose Origin is not a page of this machine (http(s) on localhost or 127.0.0.1, or one
   * of the desktop schemes they know) is refused with 403. Requests without an Origin pass.
   */
  originRule?: boolean;
}

/** Origins a stock local model server accepts from a browser. */
export function localServerAcceptsOrigin(origin: string | undefined): boolean {
  if (origin === undefined) return true;
  if (/^https?:\/\/(localhost|127\.0\.0\.1|0\.0\.0\.0)(:\d+)?$/.test(origin)) return true;
  return /^(app|file|tauri|vscode-webview|vscode-file):\/\//.test(origin);
}

export interface Providers {
  port: number;
  ollamaPort: number;
  lmStudioPort: number;
  /** http://127.0.0.1:<port> */
  baseUrl: string;
  openAiBaseUrl: string;
  groqBaseUrl: string;
  openRouterBaseUrl: string;
  anthropicBaseUrl: string;
  sdUrl: string;
  ollamaUrl: string;
  lmStudioUrl: string;
  /** Queues answers for the next requests of one provider. */
  script(target: Target, ...answers: ScriptedAnswer[]): void;
  requests(target?: Target): LoggedRequest[];
  setOllamaModels(names: string[]): void;
  setLmStudioModels(ids: string[]): void;
  reset(): void;
  close(): Promise<void>;
}

interface State {
  script: Script;
  ollama: OllamaModels;
  lmStudioModels: string[];
}

type Route = (state: State, req: http.IncomingMessage, res: http.ServerResponse, body: unknown) => Promise<void> | void;

const hostedRoutes: Record<string, { target: Target; route: Route }> = {
  'POST /openai/v1/chat/completions': { target: 'openai', route: (s, req, res, body) => handleChatCompletions('openai', s.script, req, res, body) },
  'POST /groq/openai/v1/chat/completions': { target: 'groq', route: (s, req, res, body) => handleChatCompletions('groq', s.script, req, res, body) },
  'POST /openrouter/api/v1/chat/completions': {
    target: 'openrouter',
    route: (s, req, res, body) => handleChatCompletions('openrouter', s.script, req, res, body),
  },
  'POST /anthropic/v1/messages': { target: 'anthropic', route: (s, req, res, body) => handleMessages(s.script, req, res, body) },
  'POST /sd/sdapi/v1/txt2img': { target: 'sd', route: (s, req, res, body) => handleTxt2Img(s.script, req, res, body) },
};

const lmStudioRoutes: Record<string, { target: Target; route: Route }> = {
  'POST /v1/chat/completions': { target: 'lmstudio', route: (s, req, res, body) => handleChatCompletions('lmstudio', s.script, req, res, body) },
  'GET /v1/models': {
    target: 'lmstudio',
    route: (s, _req, res) => sendJson(res, 200, { object: 'list', data: s.lmStudioModels.map((id) => ({ id, object: 'model', owned_by: 'organization_owner' })) }),
  },
};

const ollamaRoutes: Record<string, { target: Target; route: Route }> = {
  'GET /': { target: 'ollama', route: (_s, _req, res) => sendText(res, 200, 'Ollama is running') },
  'POST /api/generate': { target: 'ollama', route: (s, req, res, body) => handleGenerateOrChat('generate', s.script, s.ollama, req, res, body) },
  'POST /api/chat': { target: 'ollama', route: (s, req, res, body) => handleGenerateOrChat('chat', s.script, s.ollama, req, res, body) },
  'POST /api/pull': { target: 'ollama-pull', route: (s, req, res, body) => handlePull(s.script, s.ollama, req, res, body) },
  'DELETE /api/delete': { target: 'ollama', route: (s, _req, res, body) => handleDelete(s.ollama, res, body) },
  'GET /api/tags': { target: 'ollama', route: (s, _req, res) => sendJson(res, 200, { models: s.ollama.list() }) },
};

function reset(state: State): void {
  state.script.reset();
  state.ollama.reset();
  state.lmStudioModels = [...seededLmStudioModels];
}

function names(value: unknown): string[] {
  if (!Array.isArray(value) || !value.every((name) => typeof name === 'string')) throw new HttpError(400, 'expected { "models": [names] }');
  return value as string[];
}

/** The queue a route path feeds from, so that tests may name a path as with the other stand-ins. */
function targetOfPath(path: string): Target | undefined {
  const wanted = `/${path.replace(/^\/+|\/+$/g, '').split('?')[0]}`;
  for (const routes of [hostedRoutes, lmStudioRoutes, ollamaRoutes]) {
    const found = Object.entries(routes).find(([key]) => key.split(' ')[1] === wanted);
    if (found) return found[1].target;
  }
  return undefined;
}

/**
 * The "/__control/" interface, on each of the three ports:
 * POST script {target | path, answers | answer}, GET requests (or log) [?target=], POST reset,
 * PUT ollama/models {models}, PUT lmstudio/models {models}.
 */
function control(state: State, req: http.IncomingMessage, res: http.ServerResponse, body: unknown, path: string, query: URLSearchParams): void {
  const request = (body ?? {}) as { target?: unknown; path?: unknown; answers?: unknown; answer?: unknown; models?: unknown };
  const action = `${req.method} ${path}`;
  if (action === 'POST /__control/script') {
    const target = request.target ?? (typeof request.path === 'string' ? targetOfPath(request.path) : undefined);
    if (!isTarget(target)) throw new HttpError(400, `unknown target ${String(request.target ?? request.path)}`);
    const answers = Array.isArray(request.answers) ? request.answers : request.answer ? [request.answer] : [];
    state.script.push(target, answers as ScriptedAnswer[]);
    return sendEmpty(res, 204);
  }
  if (action === 'GET /__control/requests' || action === 'GET /__control/log') {
    const target = query.get('target');
    return sendJson(res, 200, { requests: state.script.log.filter((entry) => !target || entry.target === target) });
  }
  if (action === 'POST /__control/reset') {
    reset(state);
    return sendEmpty(res, 204);
  }
  if (action === 'PUT /__control/ollama/models') {
    state.ollama.reset(names(request.models));
    return sendEmpty(res, 204);
  }
  if (action === 'PUT /__control/lmstudio/models') {
    state.lmStudioModels = names(request.models);
    return sendEmpty(res, 204);
  }
  throw new HttpError(404, `no control route ${action}`);
}

function makeServer(state: State, routes: Record<string, { target: Target; route: Route }>, originRule = false): http.Server {
  return http.createServer((req, res) => {
    void (async () => {
      if (originRule && !localServerAcceptsOrigin(req.headers.origin)) {
        return sendText(res, 403, 'Forbidden');
      }
      if (applyCors(req, res)) return;
      const url = new URL(req.url ?? '/', 'http://127.0.0.1');
      const path = url.pathname.replace(/\/+$/, '') || '/';
      try {
        const raw = await readBody(req);
        const isJson = (req.headers['content-type'] ?? '').includes('json') || (raw.length > 0 && (raw[0] === 0x7b || raw[0] === 0x5b));
        const body = isJson ? parseJson(raw) : raw.length ? raw.toString('utf8') : undefined;
        if (path.startsWith('/__control/')) return control(state, req, res, body, path, url.searchParams);
        const found = routes[`${req.method} ${path}`];
        state.script.record(found?.target ?? 'other', req, body);
        if (found) return await found.route(state, req, res, body);
        sendJson(res, 404, { error: { message: `Invalid URL (${req.method} ${path})`, type: 'invalid_request_error', param: null, code: null } });
      } catch (error) {
        if (res.headersSent) {
          res.destroy();
          return;
        }
        const status = error instanceof HttpError ? error.status : 500;
        sendJson(res, status, { error: { message: (error as Error).message, type: status === 400 ? 'invalid_request_error' : 'server_error', param: null, code: null } });
      }
    })();
  });
}

export async function startProviders(opts: ProvidersOptions = {}): Promise<Providers> {
  const state: State = { script: new Script(), ollama: new OllamaModels(), lmStudioModels: [...seededLmStudioModels] };
  const hosted = makeServer(state, hostedRoutes);
  const ollama = makeServer(state, ollamaRoutes, opts.originRule);
  const lmStudio = makeServer(state, lmStudioRoutes, opts.originRule);
  const servers = [hosted, ollama, lmStudio];
  try {
    const port = await listenLoopback(hosted, opts.port ?? 0);
    const ollamaPort = await listenLoopback(ollama, opts.ollamaPort ?? 0);
    const lmStudioPort = await listenLoopback(lmStudio, opts.lmStudioPort ?? 0);
    const baseUrl = `http://127.0.0.1:${port}`;
    return {
      port,
      ollamaPort,
      lmStudioPort,
      baseUrl,
      openAiBaseUrl: `${baseUrl}/openai/v1`,
      groqBaseUrl: `${baseUrl}/groq/openai/v1`,
      openRouterBaseUrl: `${baseUrl}/openrouter/api/v1`,
      anthropicBaseUrl: `${baseUrl}/anthropic`,
      sdUrl: `${baseUrl}/sd`,
      ollamaUrl: `http://127.0.0.1:${ollamaPort}`,
      lmStudioUrl: `http://127.0.0.1:${lmStudioPort}`,
      script: (target, ...answers) => state.script.push(target, answers),
      requests: (target) => state.script.log.filter((entry) => !target || entry.target === target),
      setOllamaModels: (list) => state.ollama.reset(list),
      setLmStudioModels: (ids) => {
        state.lmStudioModels = [...ids];
      },
      reset: () => reset(state),
      close: async () => {
        await Promise.all(servers.map((server) => closeServer(server)));
      },
    };
  } catch (error) {
    await Promise.all(servers.filter((server) => server.listening).map((server) => closeServer(server)));
    throw error;
  }
}
