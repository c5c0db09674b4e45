// The content server stand-in: the Directus REST interface for the hub's collections, its sign-in
// for the sync account, and its assets. Items come from the JSON fixtures beside this file.
import { randomBytes, timingSafeEqual, createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import type http from 'node:http';
import { createStandInServer, onlyDelays, writeScripted, type ControlState } from '../lib/control.ts';
import { closeServer, delay, HttpError, listenLoopback, parseJson, sendJson } from '../lib/http.ts';
import { gradientPng } from './png.ts';
import { checkFields, parseQuery, project, QueryError, runQuery, type Item } from './query.ts';

export const collections = {
  News: 'news.json',
  Packs: 'packs.json',
  Prompt_Packages: 'prompt_packages.json',
  Models: 'models.json',
  Prompts: 'prompts.json',
} as const;
type Collection = keyof typeof collections;

/** Only shared prompts are written, and only by a signed-in account. */
const writableCollections: Collection[] = ['Prompts'];

interface AssetFile {
  id: string;
  title: string;
  type: string;
  width: number;
  height: number;
  colours: [[number, number, number], [number, number, number]];
}

export interface ContentServerOptions {
  port?: number;
  /** The sync account; defaults come from TOLVANE_CONTENT_SYNC_EMAIL / TOLVANE_CONTENT_SYNC_PASSWORD. */
  syncEmail?: string;
  syncPassword?: string;
  accessTokenTtlMs?: number;
  /** The Ollama server that the local model packs name; tests pass the stand-in's free port. */
  ollamaUrl?: string;
}

export interface ContentServer {
  port: number;
  /** http://127.0.0.1:<port> */
  baseUrl: string;
  /** baseUrl + "/assets/" */
  assetBaseUrl: string;
  syncEmail: string;
  control: ControlState;
  /** The current items of a collection (fixtures plus what was written). */
  items(collection: Collection): Item[];
  reset(): void;
  close(): Promise<void>;
}

/** The Ollama address written in the fixtures, the local server's usual one. */
const fixtureOllamaUrl = 'http://localhost:11434/';

function fixture(name: string, ollamaUrl: string): unknown {
  const text = readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');
  return JSON.parse(text.split(fixtureOllamaUrl).join(ollamaUrl));
}

function directusError(res: http.ServerResponse, status: number, code: string, message: string): void {
  sendJson(res, status, { errors: [{ message, extensions: { code } }] });
}

const forbidden = (res: http.ServerResponse) => directusError(res, 403, 'FORBIDDEN', "You don't have permission to access this.");
const invalidCredentials = (res: http.ServerResponse) => directusError(res, 401, 'INVALID_CREDENTIALS', 'Invalid user credentials.');

function sameSecret(given: unknown, expected: string): boolean {
  if (typeof given !== 'string') return false;
  const digest = (text: string) => createHash('sha256').update(text).digest();
  return timingSafeEqual(digest(given), digest(expected));
}

const newToken = () => randomBytes(24).toString('base64url');

/** An item the public role may read: one without a status, or a published one. */
const isPublic = (item: Item) => item.status === undefined || item.status === 'published';

// Top-level domains reserved for tests and local use, which the server's e-mail check does not
// take as domains at all ("example.com" is a real, reserved domain and passes).
const RESERVED_TLDS = new Set(['test', 'example', 'invalid', 'localhost', 'local']);

/** The e-mail check of the server's payload validation: a name, "@", a domain with a known top level. */
export function isValidEmail(address: string): boolean {
  const match = /^[^\s@]+@([a-z0-9-]+(?:\.[a-z0-9-]+)+)$/i.exec(address);
  if (!match) return false;
  const tld = match[1].split('.').pop()!.toLowerCase();
  return tld.length >= 2 && !/^\d+$/.test(tld) && !RESERVED_TLDS.has(tld);
}

export async function startContentServer(opts: ContentServerOptions = {}): Promise<ContentServer> {
  const syncEmail = opts.syncEmail ?? process.env.TOLVANE_CONTENT_SYNC_EMAIL ?? 'hub-sync@example.com';
  const syncPassword = opts.syncPassword ?? process.env.TOLVANE_CONTENT_SYNC_PASSWORD ?? 'tolvane-dev-sync';
  const accessTtl = opts.accessTokenTtlMs ?? 900_000;
  const refreshTtl = 7 * 24 * 3600 * 1000;
  const ollamaUrl = opts.ollamaUrl ? `${opts.ollamaUrl.replace(/\/+$/, '')}/` : fixtureOllamaUrl;

  let data = new Map<Collection, Item[]>();
  let files: AssetFile[] = [];
  const accessTokens = new Map<string, number>();
  const refreshTokens = new Map<string, number>();

  function load(): void {
    data = new Map(Object.entries(collections).map(([name, file]) => [name as Collection, fixture(file, ollamaUrl) as Item[]]));
    files = fixture('files.json', ollamaUrl) as AssetFile[];
    accessTokens.clear();
    refreshTokens.clear();
  }
  load();

  function issueTokens() {
    const access = newToken();
    const refresh = newToken();
    accessTokens.set(access, Date.now() + accessTtl);
    refreshTokens.set(refresh, Date.now() + refreshTtl);
    return { access_token: access, refresh_token: refresh, expires: accessTtl };
  }

  /** 'anonymous', 'user', or the refusal already sent. */
  function whoIs(req: http.IncomingMessage, url: URL, res: http.ServerResponse): 'anonymous' | 'user' | null {
    const token = /^Bearer (.+)$/.exec(req.headers.authorization ?? '')?.[1] ?? url.searchParams.get('access_token');
    if (!token) return 'anonymous';
    const expiresAt = accessTokens.get(token);
    if (expiresAt === undefined) {
      invalidCredentials(res);
      return null;
    }
    if (expiresAt < Date.now()) {
      directusError(res, 401, 'TOKEN_EXPIRED', 'Token expired.');
      return null;
    }
    return 'user';
  }

  /** A shared prompt's `data` may arrive as JSON text; the field holds JSON, so the text is parsed. */
  function normalise(collection: Collection, values: Item): Item {
    if (collection !== 'Prompts' || typeof values.data !== 'string') return values;
    try {
      return { ...values, data: JSON.parse(values.data) };
    } catch {
      return values;
    }
  }

  /** The collection's fields: those its items carry, and the ones every item has. */
  function fieldsOf(collection: Collection): Set<string> {
    const fields = new Set(['id', 'date_created', 'date_updated']);
    for (const item of data.get(collection) ?? []) for (const key of Object.keys(item)) fields.add(key);
    return fields;
  }

  function writeItem(collection: Collection, values: Item, existing?: Item): Item {
    const items = data.get(collection) as Item[];
    const { id: _ignored, ...fields } = normalise(collection, values);
    if (existing) {
      Object.assign(existing, fields, { date_updated: new Date().toISOString() });
      return existing;
    }
    const id = items.reduce((max, item) => Math.max(max, Number(item.id) || 0), 0) + 1;
    const created = { id, ...fields, date_created: new Date().toISOString() };
    items.push(created);
    return created;
  }

  async function route(req: http.IncomingMessage, res: http.ServerResponse, url: URL, path: string, body: Buffer): Promise<void> {
    const method = req.method ?? 'GET';
    const [head, name, id, ...rest] = path.split('/');
    if (head === 'auth') return auth(req, res, name, body);
    if (head === 'assets' && method === 'GET' && name && !id) return asset(res, name, url);
    if (head !== 'items' || !name || rest.length) return directusError(res, 404, 'ROUTE_NOT_FOUND', `Route /${path} doesn't exist.`);
    const who = whoIs(req, url, res);
    if (!who) return;
    const collection = name as Collection;
    const items = data.get(collection);
    if (!items) return forbidden(res);
    const query = parseQuery(url.searchParams);
    if (method === 'GET' || method === 'SEARCH') {
      // the public role reads published items only: a draft is not there for it, not even by id
      const readable = who === 'user' ? items : items.filter(isPublic);
      if (!id) {
        const known = fieldsOf(collection);
        const unknownSort = checkFields(query, known, name);
        // the database, not the query check, meets a sort on a column it lacks
        if (unknownSort) return directusError(res, 500, 'INTERNAL_SERVER_ERROR', 'An unexpected error occurred.');
        return sendJson(res, 200, { data: runQuery(readable, query) });
      }
      const item = readable.find((entry) => String(entry.id) === id);
      return item ? sendJson(res, 200, { data: project(item, query.fields) }) : forbidden(res);
    }
    if (who !== 'user' || !writableCollections.includes(collection)) return forbidden(res);
    const values = parseJson(body);
    if (method === 'POST' && !id) {
      if (Array.isArray(values)) return sendJson(res, 200, { data: values.map((entry) => project(writeItem(collection, entry as Item), query.fields)) });
      if (!values || typeof values !== 'object') return directusError(res, 400, 'INVALID_PAYLOAD', 'Invalid payload. An item is required.');
      return sendJson(res, 200, { data: project(writeItem(collection, values as Item), query.fields) });
    }
    if (method === 'PATCH' && id) {
      const item = items.find((entry) => String(entry.id) === id);
      if (!item) return forbidden(res);
      if (!values || typeof values !== 'object' || Array.isArray(values)) return directusError(res, 400, 'INVALID_PAYLOAD', 'Invalid payload.');
      return sendJson(res, 200, { data: project(writeItem(collection, values as Item, item), query.fields) });
    }
    return forbidden(res);
  }

  function auth(req: http.IncomingMessage, res: http.ServerResponse, action: string | undefined, body: Buffer): void {
    if (req.method !== 'POST') return directusError(res, 404, 'ROUTE_NOT_FOUND', `Route /auth/${action} doesn't exist.`);
    const payload = (parseJson(body) ?? {}) as { email?: unknown; password?: unknown; mode?: unknown; refresh_token?: unknown };
    const mode = payload.mode ?? 'cookie';
    const answer = (tokens: ReturnType<typeof issueTokens>) => {
      if (mode === 'json') return sendJson(res, 200, { data: tokens });
      res.setHeader('Set-Cookie', `directus_refresh_token=${tokens.refresh_token}; Path=/; HttpOnly; SameSite=Lax; Max-Age=${refreshTtl / 1000}`);
      sendJson(res, 200, { data: { access_token: tokens.access_token, expires: tokens.expires } });
    };
    if (action === 'login') {
      if (typeof payload.email !== 'string' || !payload.email) return directusError(res, 400, 'INVALID_PAYLOAD', 'Invalid payload. "email" is required.');
      if (!isValidEmail(payload.email)) return directusError(res, 400, 'INVALID_PAYLOAD', 'Invalid payload. "email" must be a valid email.');
      if (typeof payload.password !== 'string' || !payload.password) return directusError(res, 400, 'INVALID_PAYLOAD', 'Invalid payload. "password" is required.');
      if (!sameSecret(payload.email.toLowerCase(), syncEmail.toLowerCase()) || !sameSecret(payload.password, syncPassword)) return invalidCredentials(res);
      return answer(issueTokens());
    }
    const cookie = /(?:^|;\s*)directus_refresh_token=([^;]+)/.exec(req.headers.cookie ?? '')?.[1];
    const refresh = typeof payload.refresh_token === 'string' ? payload.refresh_token : cookie;
    if (action === 'refresh') {
      if (!refresh) return directusError(res, 400, 'INVALID_PAYLOAD', 'The refresh token is required in either the payload or cookie.');
      const expiresAt = refreshTokens.get(refresh);
      // A refresh token is good for one use: the new pair replaces it.
      refreshTokens.delete(refresh);
      if (expiresAt === undefined || expiresAt < Date.now()) return invalidCredentials(res);
      return answer(issueTokens());
    }
    if (action === 'logout') {
      if (refresh) refreshTokens.delete(refresh);
      res.writeHead(204);
      res.end();
      return;
    }
    directusError(res, 404, 'ROUTE_NOT_FOUND', `Route /auth/${action} doesn't exist.`);
  }

  function asset(res: http.ServerResponse, id: string, url: URL): void {
    const file = files.find((entry) => entry.id === id);
    if (!file) return forbidden(res);
    const size = (name: string) => {
      const value = Number(url.searchParams.get(name));
      return Number.isInteger(value) && value > 0 ? Math.min(value, 2000) : undefined;
    };
    const width = size('width');
    const height = size('height');
    // One given side keeps the picture's proportions, as the asset transformation does.
    const w = width ?? (height ? Math.round((height * file.width) / file.height) : file.width);
    const h = height ?? (width ? Math.round((width * file.height) / file.width) : file.height);
    const png = gradientPng(w, h, file.colours[0], file.colours[1]);
    res.writeHead(200, {
      'Content-Type': file.type,
      'Content-Length': png.length,
      'Content-Disposition': `inline; filename="${file.id}.png"`,
      'Cache-Control': 'public, max-age=0',
    });
    res.end(png);
  }

  const { server, control } = createStandInServer({
    name: 'content',
    onReset: load,
    route: async (req, res, ctx) => {
      if (ctx.script) {
        if (!onlyDelays(ctx.script)) return writeScripted(res, ctx.script, 'application/json; charset=utf-8');
        if (ctx.script.delayMs) await delay(ctx.script.delayMs);
      }
      try {
        await route(req, res, ctx.url, ctx.path, ctx.body);
      } catch (error) {
        if (!(error instanceof HttpError) || res.headersSent) throw error;
        directusError(res, error.status, error instanceof QueryError ? 'INVALID_QUERY' : 'INVALID_PAYLOAD', error.message);
      }
    },
  });
  const port = await listenLoopback(server, opts.port ?? 0);
  const baseUrl = `http://127.0.0.1:${port}`;
  return {
    port,
    baseUrl,
    assetBaseUrl: `${baseUrl}/assets/`,
    syncEmail,
    control,
    items: (collection) => data.get(collection) ?? [],
    reset: () => {
      control.reset();
      load();
    },
    close: () => closeServer(server),
  };
}
