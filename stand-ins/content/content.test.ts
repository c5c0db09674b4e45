import { authentication, createDirectus, createItem, readItem, readItems, rest, updateItem } from '@directus/sdk';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { pngSize } from './png.ts';
import { startContentServer, type ContentServer } from './index.ts';

let content: ContentServer;
const password = 'test-sync-password';

beforeAll(async () => {
  content = await startContentServer({ syncEmail: 'sync@example.com', syncPassword: password });
});
afterAll(async () => {
  await content?.close();
});
beforeEach(() => content.reset());

// The collections are untyped for the client, as in the app.
const client = () => createDirectus<Record<string, Record<string, unknown>[]>>(content.baseUrl).with(rest());
const syncClient = () => createDirectus<Record<string, Record<string, unknown>[]>>(content.baseUrl).with(authentication('json')).with(rest());
const published = { status: { _eq: 'published' } };
const hubSort = ['sort', 'id'];

interface Pack {
  meta: { metaType: string; name: string };
  models?: { id: string; type: string }[];
  prompts?: { id: string; modelId: string }[];
  promptIds?: { promptId: string }[];
  modelPackages?: { id: string; packId: number }[];
  promptPackages?: { id: string; packId: number; modelIdToUse: string }[];
  settingsOverrides?: Record<string, unknown>;
}

describe('reading the hub collections', () => {
  it.each([
    { collection: 'Packs', filter: published, ids: [9, 10] },
    { collection: 'Prompt_Packages', filter: published, ids: [1, 2, 3] },
    { collection: 'Models', filter: { ...published, category: { _eq: 'Cloud' } }, ids: [1, 2] },
    { collection: 'Models', filter: { ...published, category: { _eq: 'Ollama' } }, ids: [3] },
  ])('reads published $collection items in hub order', async ({ collection, filter, ids }) => {
    const items = await client().request(readItems(collection, { filter, sort: hubSort }));
    expect(items.map((item) => item.id)).toEqual(ids);
    const [logged] = content.control.log;
    expect(logged.query).toMatchObject({ filter: JSON.stringify(filter), sort: 'sort,id' });
  });

  it('reads the news with a limit, in server order', async () => {
    const news = await client().request(readItems('News', { limit: 5 }));
    expect(news.map((item) => item.id)).toEqual([1, 2, 3]);
    expect(news[0]).toMatchObject({ title: expect.any(String), date_created: expect.any(String), content: expect.any(String) });
  });

  it('answers only the asked fields', async () => {
    const [first] = await client().request(readItems('News', { fields: ['id', 'title'], limit: 1 }));
    expect(Object.keys(first)).toEqual(['id', 'title']);
  });

  it('reads shared prompts by a list of prompt ids', async () => {
    const prompts = await client().request(readItems('Prompts', { filter: { promptId: { _in: ['shared-scene-critic', 'shared-character-sheet'] } } }));
    expect(prompts.map((item) => item.promptId)).toEqual(['shared-character-sheet', 'shared-scene-critic']);
    expect((prompts[0].data as { modelId: string }).modelId).toBe('[model]');
  });

  it('searches the items', async () => {
    const items = await client().request(readItems('Prompt_Packages', { search: 'translate' }));
    expect(items.map((item) => item.id)).toEqual([3]);
  });

  it.each([
    { name: 'a missing item', read: () => client().request(readItem('Packs', 999)) },
    { name: 'an unknown collection', read: () => client().request(readItems('Secrets')) },
  ])('refuses $name as the server does', async ({ read }) => {
    await expect(read()).rejects.toMatchObject({ errors: [{ extensions: { code: 'FORBIDDEN' } }] });
  });

  it.each([
    { name: 'a draft read by id', read: () => client().request(readItem('Prompt_Packages', 4)) },
    { name: 'a draft pack of packs read by id', read: () => client().request(readItem('Packs', 11)) },
  ])('refuses $name for the public role, as the real server does', async ({ read }) => {
    await expect(read()).rejects.toMatchObject({ errors: [{ extensions: { code: 'FORBIDDEN' } }], response: { status: 403 } });
  });

  it('leaves drafts out of a list for the public role, whatever the filter', async () => {
    const items = await client().request(readItems('Prompt_Packages', { sort: hubSort }));
    expect(items.map((item) => item.id)).toEqual([1, 2, 3]);
  });

  it.each([
    { name: 'a filter on a field the collection lacks', query: 'filter=%7B%22colour%22%3A%7B%22_eq%22%3A%22red%22%7D%7D', status: 400, code: 'INVALID_QUERY' },
    { name: 'the same inside "_and"', query: 'filter=%7B%22_and%22%3A%5B%7B%22status%22%3A%7B%22_eq%22%3A%22published%22%7D%7D%2C%7B%22colour%22%3A%7B%22_eq%22%3A%221%22%7D%7D%5D%7D', status: 400, code: 'INVALID_QUERY' },
    { name: 'a sort on a field the collection lacks', query: 'sort=-colour', status: 500, code: 'INTERNAL_SERVER_ERROR' },
    { name: 'a filter and a sort on its own fields', query: 'filter=%7B%22category%22%3A%7B%22_eq%22%3A%22Cloud%22%7D%7D&sort=-sort,id', status: 200, code: undefined },
  ])('answers $name with $status', async ({ query, status, code }) => {
    const response = await fetch(`${content.baseUrl}/items/Models?${query}`);
    expect(response.status).toBe(status);
    const body = (await response.json()) as { errors?: { extensions: { code: string } }[] };
    expect(body.errors?.[0].extensions.code).toBe(code);
  });

  it('refuses a malformed query with the query error', async () => {
    const response = await fetch(`${content.baseUrl}/items/Packs?filter=%7Bstatus`);
    expect(response.status).toBe(400);
    expect(await response.json()).toMatchObject({ errors: [{ extensions: { code: 'INVALID_QUERY' } }] });
  });
});

describe('the pack that new projects import', () => {
  it('is a pack of packs whose packages, models and overrides resolve', async () => {
    const api = client();
    const pack = (await api.request(readItem('Packs', 9))).data as Pack;
    expect(pack.meta.metaType).toBe('pack');
    expect(pack.modelPackages?.length).toBeGreaterThan(0);
    expect(pack.promptPackages?.length).toBeGreaterThan(0);

    const modelIds: string[] = [];
    const promptIds: string[] = [];
    for (const entry of pack.modelPackages ?? []) {
      const modelPack = (await api.request(readItem('Models', entry.packId))).data as Pack;
      expect(modelPack.meta.metaType).toBe('model');
      modelIds.push(...(modelPack.models ?? []).map((model) => model.id));
      promptIds.push(...(modelPack.prompts ?? []).map((prompt) => prompt.id));
    }
    for (const entry of pack.promptPackages ?? []) {
      expect(modelIds).toContain(entry.modelIdToUse);
      const promptPack = (await api.request(readItem('Prompt_Packages', entry.packId))).data as Pack;
      expect(promptPack.meta.metaType).toBe('prompts');
      // A pack that lists shared prompts takes its prompts from them, in place of its own.
      let prompts = promptPack.prompts ?? [];
      if (promptPack.promptIds?.length) {
        const shared = await api.request(readItems('Prompts', { filter: { promptId: { _in: promptPack.promptIds.map((p) => p.promptId) } } }));
        expect(shared).toHaveLength(promptPack.promptIds.length);
        prompts = shared.map((item) => item.data as { id: string; modelId: string });
      }
      expect(prompts.length).toBeGreaterThan(0);
      for (const prompt of prompts) {
        // The model is chosen at import: the pack names it only by the token.
        expect(prompt.modelId).toBe('[model]');
        expect(prompt.id.startsWith('[model]_')).toBe(true);
        promptIds.push(prompt.id.replace('[model]', entry.modelIdToUse));
      }
    }
    const overrides = pack.settingsOverrides as {
      predefinedPrompts: { promptId: string }[];
      analysisPrompts: string[];
      modelForChat: string;
      promptForChat: string;
      brainstormingPrompt: string;
      suggestPrompt: string;
    };
    expect(modelIds).toContain(overrides.modelForChat);
    for (const id of [...overrides.predefinedPrompts.map((p) => p.promptId), ...overrides.analysisPrompts, overrides.promptForChat, overrides.brainstormingPrompt, overrides.suggestPrompt]) {
      expect(promptIds).toContain(id);
    }
  });

  it('names only pictures that the asset store holds', async () => {
    for (const collection of ['Packs', 'Prompt_Packages', 'Models'] as const) {
      for (const item of content.items(collection)) {
        if (!item.img) continue;
        const response = await fetch(`${content.assetBaseUrl}${String(item.img)}`);
        expect(response.status, `${collection} ${String(item.id)}`).toBe(200);
      }
    }
  });
});

describe('sharing prompts with the sync account', () => {
  it('logs in, creates a shared prompt from JSON text and updates it', async () => {
    const sync = syncClient();
    const login = await sync.login('sync@example.com', password);
    expect(login).toMatchObject({ access_token: expect.any(String), refresh_token: expect.any(String), expires: 900000 });

    const prompt = { id: 'p-1', title: 'Villain Voice', modelId: 'gpt-4o-mini' };
    const created = await sync.request(createItem('Prompts', { promptId: 'p-1', name: 'Villain Voice', data: JSON.stringify([prompt]), created_by: 'uid-1' }));
    expect(created).toMatchObject({ id: 5, promptId: 'p-1', data: [prompt], created_by: 'uid-1' });
    expect(content.control.log.at(-1)?.headers.authorization).toBe(`Bearer ${login.access_token}`);

    const [found] = await client().request(readItems('Prompts', { filter: { promptId: { _eq: 'p-1' } } }));
    const updated = await sync.request(updateItem('Prompts', found.id as number, { name: 'Villain Voice 2' }));
    expect(updated).toMatchObject({ id: 5, name: 'Villain Voice 2', promptId: 'p-1' });
    expect(content.items('Prompts')).toHaveLength(5);
  });

  it.each([
    { name: 'without signing in', write: () => client().request(createItem('Prompts', { promptId: 'x' })), code: 'FORBIDDEN' },
    {
      name: 'to another collection',
      write: async () => {
        const sync = syncClient();
        await sync.login('sync@example.com', password);
        return sync.request(createItem('Packs', { name: 'x' }));
      },
      code: 'FORBIDDEN',
    },
    { name: 'with a wrong password', write: () => syncClient().login('sync@example.com', 'nope'), code: 'INVALID_CREDENTIALS' },
    // the server's e-mail check knows no ".test" domain, so such an account cannot even sign in
    { name: 'with a ".test" address', write: () => syncClient().login('sync@hub.test', password), code: 'INVALID_PAYLOAD' },
  ])('refuses a write $name', async ({ write, code }) => {
    await expect(write()).rejects.toMatchObject({ errors: [{ extensions: { code } }] });
    expect(content.items('Prompts')).toHaveLength(4);
  });

  it('refreshes tokens once and refuses an expired or reused one', async () => {
    const short = await startContentServer({ syncEmail: 'sync@example.com', syncPassword: password, accessTokenTtlMs: 300 });
    try {
      const sync = createDirectus(short.baseUrl).with(authentication('json', { autoRefresh: false })).with(rest());
      const first = await sync.login('sync@example.com', password);
      await new Promise((resolve) => setTimeout(resolve, 350));
      const expired = await fetch(`${short.baseUrl}/items/Prompts`, { headers: { Authorization: `Bearer ${first.access_token}` } });
      expect(await expired.json()).toMatchObject({ errors: [{ extensions: { code: 'TOKEN_EXPIRED' } }] });

      // The client refreshes a token about to expire before it sends the write.
      const created = await sync.request(createItem('Prompts', { promptId: 'after-refresh' }));
      expect(created).toMatchObject({ promptId: 'after-refresh' });
      expect(short.control.log.map((entry) => entry.path)).toContain('auth/refresh');

      const reused = await fetch(`${short.baseUrl}/auth/refresh`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ refresh_token: first.refresh_token, mode: 'json' }) });
      expect(reused.status).toBe(401);
    } finally {
      await short.close();
    }
  });
});

describe('local model packs', () => {
  it('name the Ollama server the stand-in was started with', async () => {
    const local = await startContentServer({ ollamaUrl: 'http://127.0.0.1:45678' });
    try {
      const item = await client().request(readItem('Models', 3));
      const moved = (await (await fetch(`${local.baseUrl}/items/Models/3`)).json()) as { data: { data: { models: { args: { url: string } }[] } } };
      expect((item.data as { models: { args: { url: string } }[] }).models[0].args.url).toBe('http://localhost:11434/');
      expect(moved.data.data.models[0].args.url).toBe('http://127.0.0.1:45678/');
    } finally {
      await local.close();
    }
  });
});

describe('assets and scripted answers', () => {
  it('serves a picture at the size the cards ask for', async () => {
    const [item] = content.items('Packs');
    const response = await fetch(`${content.assetBaseUrl}${String(item.img)}?width=360&height=180&fit=cover`);
    expect(response.headers.get('content-type')).toBe('image/png');
    expect(pngSize(Buffer.from(await response.arrayBuffer()))).toEqual({ width: 360, height: 180 });
  });

  it('refuses an unknown asset', async () => {
    expect((await fetch(`${content.assetBaseUrl}00000000-0000-0000-0000-000000000000`)).status).toBe(403);
  });

  it('answers a scripted failure for one path', async () => {
    await fetch(`${content.baseUrl}/__control/script`, {
      method: 'POST',
      body: JSON.stringify({ path: 'items/News', answer: { status: 503, body: { errors: [{ message: 'Service Unavailable', extensions: { code: 'SERVICE_UNAVAILABLE' } }] } } }),
    });
    await expect(client().request(readItems('News', { limit: 5 }))).rejects.toMatchObject({ errors: [{ extensions: { code: 'SERVICE_UNAVAILABLE' } }] });
    expect(await client().request(readItems('News', { limit: 5 }))).toHaveLength(3);
  });
});
