// The maker's backend, stood in: the REST API, the AI streams, the real-time hub, the update
// manifest and packages, images and feedback. Every user call carries the bare ID token.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { type ControlState, type RequestContext, createStandInServer, onlyDelays, writeScripted } from '../lib/control.ts';
import { HttpError, closeServer, delay, listenLoopback, parseJson, sendEmpty, sendJson, sendText } from '../lib/http.ts';
import { type IdentityLink, type TokenUser, tokenFromHeader, verifyIdToken } from './auth.ts';
import { MODEL_DATA, OPENROUTER_MODELS, TINY_PNG } from './fixtures.ts';
import { HUB_PATH, type ProjectMessage, ProjectHub } from './hub.ts';
import { Projects } from './projects.ts';
import { BackendStore, USER_STATE, type UserRecord, checkId } from './store.ts';
import { answerAgentStream, answerChatCompletion, answerCloudStream } from './streams.ts';
import { makeZip } from './zip.ts';

export interface BackendOptions {
  /** 0 (default) picks a free port. */
  port?: number;
  /** Where users, projects, images and feedback are kept; a fresh temporary folder when absent. */
  dataDir?: string;
  /** Folder served under "Update/": "Data.json" and the packages it names. */
  updatesDir?: string;
  identity: IdentityLink;
}

export interface Backend {
  port: number;
  /** http://127.0.0.1:<port>/ (ends in "/", like the web app's cloudApiBaseUrl). */
  url: string;
  dataDir: string;
  updatesDir: string;
  control: ControlState;
  hub: ProjectHub;
  stop(): Promise<void>;
}

const UPDATE_TYPES: Record<string, string> = { '.json': 'application/json', '.sig': 'text/plain', '.zip': 'application/zip' };

export async function startBackend(options: BackendOptions): Promise<Backend> {
  const dataDir = options.dataDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-backend-'));
  const updatesDir = options.updatesDir ?? path.join(dataDir, 'updates');
  fs.mkdirSync(updatesDir, { recursive: true });
  const store = new BackendStore(dataDir);
  const projects = new Projects(store);
  const verify = (token: string | undefined) => verifyIdToken(token, options.identity);
  const hub = new ProjectHub(verify);
  let modelData: unknown = MODEL_DATA;
  let openRouterModels = OPENROUTER_MODELS;
  let baseUrl = '';

  const user = (req: http.IncomingMessage): Promise<TokenUser> => verify(tokenFromHeader(req.headers.authorization));

  async function route(req: http.IncomingMessage, res: http.ServerResponse, ctx: RequestContext): Promise<void> {
    const { path: p, script } = ctx;
    const method = req.method ?? 'GET';

    if (p === `${HUB_PATH}/negotiate`) return hub.negotiate(req, res, ctx.url);

    // the AI answers read their own script fields
    if (method === 'POST' && (p === 'Prompt/RawPromptStream' || p === 'Prompt/ChatPromptStream')) {
      const who = await user(req);
      const request = (parseJson(ctx.body) ?? {}) as Record<string, unknown>;
      const raw = p === 'Prompt/RawPromptStream';
      if (raw ? typeof request.input !== 'string' : !Array.isArray(request.messages)) {
        // the client reads no status, so the reason travels as the stream's error trailer
        return sendText(res, 400, `[[META]][[ERROR]]Invalid prompt request: ${raw ? 'input' : 'messages'} is missing`);
      }
      return answerCloudStream(res, script, who.anonymous);
    }
    if (method === 'POST' && p === 'OpenAiPrompt/v1/chat/completions') {
      try {
        await user(req);
      } catch (error) {
        const message = error instanceof Error ? error.message : 'Unauthorized';
        return sendJson(res, 401, { error: { message, type: 'invalid_request_error', code: 'invalid_token', param: null } });
      }
      return answerChatCompletion(res, (parseJson(ctx.body) ?? {}) as Record<string, unknown>, script);
    }
    if (method === 'POST' && p === 'deepagent/tolvane_agent/stream') {
      await user(req);
      parseJson(ctx.body);
      return answerAgentStream(res, script);
    }

    // everything else may be answered by a script (errors, delays) instead of as usual
    if (script) {
      if (!onlyDelays(script)) return writeScripted(res, script);
      if (script.delayMs) await delay(script.delayMs);
    }
    return rest(req, res, ctx, method, p);
  }

  async function rest(req: http.IncomingMessage, res: http.ServerResponse, ctx: RequestContext, method: string, p: string): Promise<void> {
    const segments = p.split('/');

    if (segments[0] === 'Update' && method === 'GET' && segments.length === 2) {
      const name = checkId(segments[1], 'update file');
      const file = path.join(updatesDir, name);
      if (!fs.existsSync(file)) throw new HttpError(404, 'No such update file');
      const bytes = fs.readFileSync(file);
      res.writeHead(200, { 'Content-Type': UPDATE_TYPES[path.extname(name)] ?? 'application/octet-stream', 'Content-Length': bytes.length });
      res.end(bytes);
      return;
    }
    if (p === 'Model/OpenRouterModels' && method === 'GET') {
      const name = (ctx.url.searchParams.get('name') ?? '').toLowerCase();
      const take = Number(ctx.url.searchParams.get('take') ?? '10');
      const found = openRouterModels.filter((m) => !name || m.name.toLowerCase().includes(name) || m.id.toLowerCase().includes(name));
      return sendJson(res, 200, found.slice(0, Number.isFinite(take) && take >= 0 ? take : 10));
    }
    if (segments[0] === 'Image' && segments[1] === 'Files' && method === 'GET' && segments.length === 4) {
      const bytes = store.readImage(segments[2], segments[3]);
      if (!bytes) throw new HttpError(404, 'No such image');
      res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': bytes.length });
      res.end(bytes);
      return;
    }
    if (p === 'Image/GenerateImage' && method === 'POST' && !req.headers.authorization) {
      return relayToImageServer(res, parseJson(ctx.body));
    }

    const who = await user(req);
    const body = () => parseJson(ctx.body);

    if (segments[0] === 'Project' && segments[1] === 'Projects') {
      const projectId = segments[2] ? checkId(segments[2], 'project id') : undefined;
      const tail = segments.slice(3).join('/');
      if (!projectId) {
        if (method === 'GET') return sendJson(res, 200, projects.list(who.uid));
        if (method === 'POST') {
          projects.upload(who.uid, body());
          return sendEmpty(res);
        }
      } else if (tail === '') {
        if (method === 'GET') return sendJson(res, 200, projects.get(who.uid, projectId));
        if (method === 'DELETE') {
          projects.delete(who.uid, projectId);
          return sendEmpty(res);
        }
      } else if (tail === 'Files' && method === 'POST') {
        const { etags, change } = projects.saveFiles(who.uid, projectId, body());
        if (change.updatedFiles.length || change.deletedFiles.length) {
          hub.sendProjectMessage(who.uid, projectId, { type: 'FileChanged', payload: change });
        }
        return sendJson(res, 200, etags);
      } else if (segments[3] === 'Files' && segments.length === 5 && method === 'GET') {
        return sendJson(res, 200, projects.getFile(who.uid, projectId, segments[4]));
      } else if (tail === 'UserProjectSettings' && method === 'POST') {
        return sendJson(res, 200, projects.saveUserSettings(who.uid, projectId, body()));
      } else if (tail === 'ProjectData' && method === 'POST') {
        return sendJson(res, 200, projects.saveProjectData(who.uid, projectId, body()));
      } else if (tail === 'Ping' && method === 'GET') {
        projects.ping(who.uid, projectId);
        return sendEmpty(res);
      } else if (tail === 'download' && method === 'GET') {
        const record = projects.get(who.uid, projectId);
        const zip = makeZip([{ name: 'project.json', data: Buffer.from(JSON.stringify(record, null, 2)) }]);
        res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': zip.length });
        res.end(zip);
        return;
      }
    }

    if (p === 'User/OnLogin' && method === 'POST') {
      if (!store.getUser(who.uid)) {
        store.saveUser({ uid: who.uid, email: who.email, state: 0, createdAt: new Date().toISOString() });
      }
      return sendEmpty(res);
    }
    if (p === 'User/State' && method === 'POST') {
      const patch = (body() ?? {}) as Record<string, unknown>;
      const record = requireUser(who);
      if (patch.firstLoginCompleted === true) record.state |= USER_STATE.firstLoginCompleted;
      if (patch.projectCreated === true) record.state |= USER_STATE.projectCreated;
      store.saveUser(record);
      return sendEmpty(res);
    }
    if (p === 'User/UserInfo' && method === 'GET') {
      return sendText(res, 200, JSON.stringify(requireUser(who)), 'application/json; charset=utf-8');
    }
    if (p === 'User/DeleteCurrentUser' && method === 'DELETE') {
      store.deleteUser(who.uid);
      await deleteIdentityAccount(who.uid);
      return sendEmpty(res);
    }
    if (p === 'Model/ModelData' && method === 'GET') {
      return sendText(res, 200, JSON.stringify(modelData), 'application/json; charset=utf-8');
    }
    if (p === 'Image/GenerateImage' && method === 'POST') {
      const request = (body() ?? {}) as { prompt?: unknown; number?: unknown };
      if (typeof request.prompt !== 'string' || !request.prompt) throw new HttpError(400, 'prompt is required');
      const count = typeof request.number === 'number' && request.number > 0 ? Math.min(request.number, 4) : 1;
      return sendJson(res, 200, Array.from({ length: count }, () => ({ url: storeImage(who.uid, TINY_PNG) })));
    }
    if ((p === 'Image/UploadImage' || p === 'Image/UploadImageRaw') && method === 'POST') {
      const request = (body() ?? {}) as { url?: unknown; base64ImageData?: unknown; user?: unknown };
      if (request.user !== who.uid) throw new HttpError(403, 'The image belongs to another user');
      const bytes = p === 'Image/UploadImageRaw' ? decodeBase64(request.base64ImageData) : await fetchImage(request.url);
      return sendText(res, 200, storeImage(who.uid, bytes));
    }
    if (p === 'Feedback/Feedback' && method === 'POST') {
      const feedback = (body() ?? {}) as { title?: unknown; message?: unknown };
      if (typeof feedback.title !== 'string' || typeof feedback.message !== 'string') {
        throw new HttpError(400, 'title and message are required');
      }
      store.appendFeedback({ uid: who.uid, email: who.email, title: feedback.title, message: feedback.message, time: new Date().toISOString() });
      return sendEmpty(res);
    }
    throw new HttpError(404, `No route ${method} ${p}`);
  }

  function requireUser(who: TokenUser): UserRecord {
    const record = store.getUser(who.uid);
    if (!record) throw new HttpError(404, 'User has not logged in yet');
    return record;
  }

  /** Stores a picture (and its thumbnail, the same bytes) and answers its address. */
  function storeImage(uid: string, bytes: Buffer): string {
    const name = randomBytes(10).toString('hex');
    store.saveImage(uid, `${name}.png`, bytes);
    store.saveImage(uid, `${name}-thumbnail.png`, bytes);
    return `${baseUrl}Image/Files/${uid}/${name}.png`;
  }

  async function deleteIdentityAccount(uid: string): Promise<void> {
    const { url, projectId } = options.identity;
    const answer = await fetch(`${url}/identitytoolkit.googleapis.com/v1/projects/${projectId}/accounts:delete`, {
      method: 'POST',
      headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json' },
      body: JSON.stringify({ localId: uid }),
    });
    if (!answer.ok) throw new HttpError(502, `Identity service refused the deletion: ${answer.status}`);
  }

  const { server, control } = createStandInServer({
    name: 'backend',
    route,
    control: {
      broadcast: (value) => {
        const { projectId, uid, message } = (value ?? {}) as { projectId?: string; uid?: string; message?: ProjectMessage };
        if (!projectId || !message?.type) throw new HttpError(400, 'projectId and message.type are required');
        return { delivered: hub.sendProjectMessage(uid ?? null, projectId, message) };
      },
      hub: () => hub.describe(),
      'hub-drop': () => {
        hub.dropAll();
        return { ok: true };
      },
      'model-data': (value) => {
        modelData = value ?? MODEL_DATA;
        return { ok: true };
      },
      'openrouter-models': (value) => {
        openRouterModels = Array.isArray(value) ? (value as typeof OPENROUTER_MODELS) : OPENROUTER_MODELS;
        return { ok: true };
      },
      feedback: () => store.readFeedback(),
    },
    onReset: () => {
      modelData = MODEL_DATA;
      openRouterModels = OPENROUTER_MODELS;
    },
  });

  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (url.pathname.replace(/^\/+/, '') !== HUB_PATH) {
      socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    hub.upgrade(req, socket, head, url).catch(() => socket.destroy());
  });

  const port = await listenLoopback(server, options.port ?? 0);
  baseUrl = `http://127.0.0.1:${port}/`;
  return {
    port,
    url: baseUrl,
    dataDir,
    updatesDir,
    control,
    hub,
    async stop() {
      hub.close();
      await closeServer(server);
    },
  };
}

function decodeBase64(value: unknown): Buffer {
  if (typeof value !== 'string' || !value || value.startsWith('data:')) {
    throw new HttpError(400, 'base64ImageData must be Base64 without a data-URL prefix');
  }
  const bytes = Buffer.from(value, 'base64');
  if (bytes.length === 0) throw new HttpError(400, 'base64ImageData is empty');
  return bytes;
}

// the stand-in copies pictures from loopback addresses only: it must not reach out of the machine
function loopbackUrl(value: unknown, what: string): URL {
  let url: URL;
  try {
    url = new URL(String(value));
  } catch {
    throw new HttpError(400, `${what} is not a URL`);
  }
  if (url.protocol !== 'http:' || !['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname)) {
    throw new HttpError(400, `${what} must be a loopback http address`);
  }
  return url;
}

async function fetchImage(value: unknown): Promise<Buffer> {
  const answer = await fetch(loopbackUrl(value, 'url'));
  if (!answer.ok) throw new HttpError(502, `Image fetch failed: ${answer.status}`);
  return Buffer.from(await answer.arrayBuffer());
}

/** The relay to an AUTOMATIC1111-style image server named in the request. */
async function relayToImageServer(res: http.ServerResponse, value: unknown): Promise<void> {
  const request = (value ?? {}) as { apiUrl?: unknown; requestData?: unknown };
  const base = loopbackUrl(request.apiUrl, 'apiUrl');
  if (typeof request.requestData !== 'string') throw new HttpError(400, 'requestData is required');
  const target = new URL(`${base.pathname.replace(/\/+$/, '')}/sdapi/v1/txt2img`, base);
  const answer = await fetch(target, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ prompt: request.requestData }),
  });
  const text = await answer.text();
  if (!answer.ok) throw new HttpError(502, `Image server answered ${answer.status}`);
  sendText(res, 200, text, 'application/json; charset=utf-8');
}
