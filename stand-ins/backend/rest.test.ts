// The backend's REST calls through axios, as the web app makes them: tokens, scoping, tags and 412.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { TestUser } from '../lib/identityClient.ts';
import { startTestBackend, type TestBackend } from './testBackend.ts';

let t: TestBackend;
let owner: TestUser;

beforeAll(async () => {
  t = await startTestBackend();
  owner = await t.emailUser();
}, 90_000);

afterAll(async () => {
  await t?.stop();
});

function record(projectId: string, pages: Record<string, unknown>[] = [], settingsEtag: string | null = null) {
  return {
    projectName: `Project ${projectId}`,
    projectId,
    data: { etag: null, projectId, projectName: `Project ${projectId}`, projectSettings: { syncToCloud: true }, projectType: 'novel', files: pages, variables: [] },
    userSettings: { etag: settingsEtag, prompts: [] },
  };
}

const page = (id: string, extra: Record<string, unknown> = {}) => ({ id, title: `Page ${id}`, content: '<p>x</p>', parentId: null, order: 0, ...extra });

async function upload(user: TestUser, projectId: string, pages: Record<string, unknown>[] = []) {
  const answer = await t.api.post('Project/Projects', record(projectId, pages), { headers: t.headers(user) });
  expect(answer.status).toBe(200);
}

async function saveFiles(user: TestUser, projectId: string, requests: unknown[]) {
  return t.api.post(`Project/Projects/${projectId}/Files`, requests, { headers: t.headers(user) });
}

describe('backend tokens', () => {
  it.each([
    ['GET', 'Project/Projects'],
    ['POST', 'User/OnLogin'],
    ['GET', 'User/UserInfo'],
    ['GET', 'Model/ModelData'],
    ['POST', 'Feedback/Feedback'],
    ['POST', 'Image/UploadImageRaw'],
  ])('refuses %s %s without a valid token', async (method, url) => {
    const missing = await t.api.request({ method, url });
    expect(missing.status).toBe(401);
    const forged = await t.api.request({ method, url, headers: { Authorization: 'e30.e30.' } });
    expect(forged.status).toBe(401);
  });

  it('accepts the bare token and the bearer form', async () => {
    for (const Authorization of [owner.idToken, `Bearer ${owner.idToken}`]) {
      expect((await t.api.get('Project/Projects', { headers: { Authorization } })).status).toBe(200);
    }
  });

  it('refuses a token of another identity project', async () => {
    const [head, , sig] = owner.idToken.split('.');
    const claims = JSON.parse(Buffer.from(owner.idToken.split('.')[1], 'base64url').toString());
    const other = Buffer.from(JSON.stringify({ ...claims, aud: 'demo-other', iss: 'https://securetoken.google.com/demo-other' })).toString('base64url');
    expect((await t.api.get('Project/Projects', { headers: { Authorization: `${head}.${other}.${sig}` } })).status).toBe(401);
  });
});

describe('backend projects', () => {
  it('keeps a project whole: list, record with pages in tree order, per-user scope', async () => {
    await upload(owner, 'tree', [page('child', { parentId: 'root', order: 1 }), page('root'), page('first', { parentId: 'root', order: 0 })]);
    const list = await t.api.get('Project/Projects', { headers: t.headers(owner) });
    expect(list.data).toContainEqual(expect.objectContaining({ projectId: 'tree', projectName: 'Project tree', lastOpened: expect.any(String) }));

    const got = await t.api.get('Project/Projects/tree', { headers: t.headers(owner) });
    expect(got.status).toBe(200);
    expect(Object.keys(got.data)).toEqual(['projectName', 'projectId', 'data', 'userSettings']);
    expect(got.data.data.files.map((f: { id: string }) => f.id)).toEqual(['root', 'first', 'child']);

    const stranger = await t.guest();
    expect((await t.api.get('Project/Projects/tree', { headers: t.headers(stranger) })).status).toBe(404);
    expect((await t.api.get('Project/Projects', { headers: t.headers(stranger) })).data).toEqual([]);
  });

  it('gives every page save new tags and refuses a stale tag with 412, the batch untouched', async () => {
    await upload(owner, 'tags', [page('a'), page('b')]);
    const first = await saveFiles(owner, 'tags', [
      { id: 'a', requestType: 'Upsert', file: page('a', { title: 'A1' }) },
      { id: 'b', requestType: 'Upsert', file: page('b', { title: 'B1' }) },
    ]);
    expect(first.status).toBe(200);
    const tags = Object.fromEntries(first.data.map((e: { id: string; etag: string }) => [e.id, e.etag]));
    expect(tags.a).toMatch(/\S/);
    expect(tags.a).not.toBe(tags.b);

    const second = await saveFiles(owner, 'tags', [{ id: 'a', requestType: 'Upsert', file: page('a', { title: 'A2', etag: tags.a }) }]);
    expect(second.status).toBe(200);
    expect(second.data[0].etag).not.toBe(tags.a);

    // one current and one stale tag: nothing of the batch is applied
    const stale = await saveFiles(owner, 'tags', [
      { id: 'b', requestType: 'Upsert', file: page('b', { title: 'B-lost', etag: tags.b }) },
      { id: 'a', requestType: 'Upsert', file: page('a', { title: 'A-lost', etag: tags.a }) },
    ]);
    expect(stale.status).toBe(412);
    const b = await t.api.get('Project/Projects/tags/Files/b', { headers: t.headers(owner) });
    expect(b.data).toMatchObject({ title: 'B1', etag: tags.b });

    const deleted = await saveFiles(owner, 'tags', [{ id: 'b', requestType: 'Delete', file: page('b', { etag: tags.b }) }]);
    expect(deleted.status).toBe(200);
    expect((await t.api.get('Project/Projects/tags/Files/b', { headers: t.headers(owner) })).status).toBe(404);

    // a save of the deleted page from a copy read before, tagged or not, would bring it back: refused
    for (const etag of [tags.b, undefined]) {
      const late = await saveFiles(owner, 'tags', [{ id: 'b', requestType: 'Upsert', file: page('b', { title: 'B-late', etag }) }]);
      expect(late.status).toBe(412);
    }
    expect((await t.api.get('Project/Projects/tags/Files/b', { headers: t.headers(owner) })).status).toBe(404);
    // a new page carries no tag yet
    expect((await saveFiles(owner, 'tags', [{ id: 'c', requestType: 'Upsert', file: page('c') }])).status).toBe(200);
  });

  it('checks the user settings tag and renews the project data tag on every save', async () => {
    await upload(owner, 'settings');
    const url = 'Project/Projects/settings/UserProjectSettings';
    const one = await t.api.post(url, { etag: null, prompts: [1] }, { headers: t.headers(owner) });
    expect(one.status).toBe(200);
    const two = await t.api.post(url, { etag: one.data.etag, prompts: [2] }, { headers: t.headers(owner) });
    expect(two.data.etag).not.toBe(one.data.etag);
    expect((await t.api.post(url, { etag: one.data.etag, prompts: [3] }, { headers: t.headers(owner) })).status).toBe(412);

    const dataUrl = 'Project/Projects/settings/ProjectData';
    const d1 = await t.api.post(dataUrl, { projectId: 'settings', projectName: 'Renamed', variables: [] }, { headers: t.headers(owner) });
    const d2 = await t.api.post(dataUrl, { projectId: 'settings', projectName: 'Renamed', variables: [] }, { headers: t.headers(owner) });
    expect(d1.data.etag).not.toBe(d2.data.etag);
    const got = await t.api.get('Project/Projects/settings', { headers: t.headers(owner) });
    expect(got.data.projectName).toBe('Renamed');
    expect(got.data.data.etag).toBe(d2.data.etag);
    expect(got.data.userSettings).toEqual({ etag: two.data.etag, prompts: [2] });
  });

  it.each([
    ['POST', 'Project/Projects/missing/Files', []],
    ['POST', 'Project/Projects/missing/UserProjectSettings', {}],
    ['POST', 'Project/Projects/missing/ProjectData', {}],
    ['GET', 'Project/Projects/missing/Ping', undefined],
    ['DELETE', 'Project/Projects/missing', undefined],
  ])('answers %s %s for an unknown project with 404', async (method, url, data) => {
    expect((await t.api.request({ method, url, data, headers: t.headers(owner) })).status).toBe(404);
  });

  it('refuses project ids that are not plain names', async () => {
    const answer = await t.api.post('Project/Projects', record('..%2Fescape'), { headers: t.headers(owner) });
    expect(answer.status).toBe(400);
  });

  it('keeps its data across a restart', async () => {
    await upload(owner, 'kept', [page('p')]);
    await t.restartBackend();
    const got = await t.api.get('Project/Projects/kept/Files/p', { headers: t.headers(owner) });
    expect(got.data.title).toBe('Page p');
  });

  it('downloads a project as a ZIP that unzip reads', async () => {
    await upload(owner, 'zipped', [page('z', { title: 'Zipped page' })]);
    // the web app sends only Authorization on this call
    const answer = await t.api.get('Project/Projects/zipped/download', { headers: { Authorization: owner.idToken }, responseType: 'arraybuffer' });
    expect(answer.status).toBe(200);
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zip-')), 'p.zip');
    fs.writeFileSync(file, Buffer.from(answer.data));
    const text = execFileSync('unzip', ['-p', file, 'project.json'], { encoding: 'utf8' });
    expect(JSON.parse(text).data.files[0].title).toBe('Zipped page');
  });

  it('deletes a project', async () => {
    await upload(owner, 'gone');
    expect((await t.api.delete('Project/Projects/gone', { headers: t.headers(owner) })).status).toBe(200);
    expect((await t.api.get('Project/Projects/gone', { headers: t.headers(owner) })).status).toBe(404);
  });
});

describe('backend user, models, images, feedback, updates', () => {
  it('creates the user record on login and keeps the state flags', async () => {
    const user = await t.emailUser();
    expect((await t.api.get('User/UserInfo', { headers: t.headers(user) })).status).toBe(404);
    await t.api.post('User/OnLogin', undefined, { headers: t.headers(user) });
    const info = await t.api.get('User/UserInfo', { headers: t.headers(user), responseType: 'text' });
    expect(JSON.parse(info.data).state).toBe(0);
    await t.api.post('User/State', { firstLoginCompleted: true }, { headers: t.headers(user) });
    await t.api.post('User/State', { projectCreated: true }, { headers: t.headers(user) });
    expect((await t.api.get('User/UserInfo', { headers: t.headers(user) })).data.state).toBe(3);
  });

  it('deletes the current user with the account at the identity service', async () => {
    const user = await t.emailUser();
    await t.api.post('User/OnLogin', undefined, { headers: t.headers(user) });
    expect((await t.api.delete('User/DeleteCurrentUser', { headers: t.headers(user) })).status).toBe(200);
    expect((await t.api.get('User/UserInfo', { headers: t.headers(user) })).status).toBe(401);
  });

  it.each([
    [{ name: '', take: 10 }, 4],
    [{ name: '', take: 2 }, 2],
    [{ name: 'claude', take: 10 }, 1],
    [{ name: 'nothing-like-this', take: 10 }, 0],
  ])('searches OpenRouter models without a token (%o)', async (params, count) => {
    const answer = await t.api.get('Model/OpenRouterModels', { params });
    expect(answer.status).toBe(200);
    expect(answer.data).toHaveLength(count);
    for (const m of answer.data) expect(Object.keys(m)).toEqual(['id', 'name', 'description', 'context_length']);
  });

  it('answers the model catalogue and lets a test replace it', async () => {
    const before = await t.api.get('Model/ModelData', { headers: t.headers(owner) });
    expect(before.data.models.length).toBeGreaterThan(0);
    await t.api.post('__control/model-data', { models: [{ name: 'only' }] });
    expect((await t.api.get('Model/ModelData', { headers: t.headers(owner) })).data).toEqual({ models: [{ name: 'only' }] });
    await t.api.post('__control/reset', {});
  });

  it('stores uploaded images and answers their address as plain text', async () => {
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
    const raw = await t.api.post('Image/UploadImageRaw', { base64ImageData: png.toString('base64'), user: owner.uid }, { headers: t.headers(owner), responseType: 'text' });
    expect(raw.status).toBe(200);
    expect(raw.data).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/Image\/Files\/.+\.png$/);
    const fetched = await t.api.get(raw.data, { responseType: 'arraybuffer' });
    expect(Buffer.from(fetched.data).equals(png)).toBe(true);
    const thumbnail = await t.api.get(raw.data.replace('.png', '-thumbnail.png'), { responseType: 'arraybuffer' });
    expect(thumbnail.status).toBe(200);

    const copy = await t.api.post('Image/UploadImage', { url: raw.data, user: owner.uid }, { headers: t.headers(owner), responseType: 'text' });
    expect(copy.data).not.toBe(raw.data);
    expect(Buffer.from((await t.api.get(copy.data, { responseType: 'arraybuffer' })).data).equals(png)).toBe(true);
  });

  it.each([
    ['another user', { base64ImageData: 'aGk=', user: 'someone-else' }, 403],
    ['a data URL', { base64ImageData: 'data:image/png;base64,aGk=', user: null }, 400],
  ])('refuses an image upload for %s', async (_what, body, status) => {
    const answer = await t.api.post('Image/UploadImageRaw', { ...body, user: body.user ?? owner.uid }, { headers: t.headers(owner) });
    expect(answer.status).toBe(status);
  });

  it('refuses to copy an image from outside the machine', async () => {
    const answer = await t.api.post('Image/UploadImage', { url: 'http://example.com/a.png', user: owner.uid }, { headers: t.headers(owner) });
    expect(answer.status).toBe(400);
  });

  it('generates images for a user and answers a list of addresses', async () => {
    const answer = await t.api.post('Image/GenerateImage', { modelName: 'dall-e-3', prompt: 'a tree', number: 1, size: '1024x1024', quality: 'standard' }, { headers: t.headers(owner) });
    expect(answer.status).toBe(200);
    expect(answer.data).toHaveLength(1);
    expect((await t.api.get(answer.data[0].url)).status).toBe(200);
  });

  it('relays an image request without a token to the image server it names', async () => {
    const { startProviders } = await import('../providers/index.ts');
    const providers = await startProviders();
    try {
      const answer = await t.api.post('Image/GenerateImage', { apiUrl: providers.sdUrl, requestData: 'a lighthouse' }, { headers: { Accept: 'application/json', 'Content-Type': 'application/json' } });
      expect(answer.status).toBe(200);
      expect(answer.data.images).toHaveLength(1);
      expect(providers.requests('sd').at(-1)?.body).toMatchObject({ prompt: 'a lighthouse' });
    } finally {
      await providers.close();
    }
    const outside = await t.api.post('Image/GenerateImage', { apiUrl: 'http://example.com/sd', requestData: 'x' });
    expect(outside.status).toBe(400);
  });

  it('keeps feedback with its sender', async () => {
    const answer = await t.api.post('Feedback/Feedback', { title: 'Hello', message: 'More themes please' }, { headers: t.headers(owner) });
    expect(answer.status).toBe(200);
    const kept = (await t.api.get('__control/feedback')).data;
    expect(kept).toContainEqual(expect.objectContaining({ uid: owner.uid, title: 'Hello', message: 'More themes please' }));
  });

  it('serves the update manifest and packages from its folder', async () => {
    expect((await t.api.get('Update/Data.json')).status).toBe(404);
    const manifest = { version: '1.1.0', notes: 'Fixes', pub_date: '2026-12-01T10:00:00Z', platforms: { 'linux-x86_64': { url: `${t.backend.url}Update/pkg.zip`, signature: 'sig' } } };
    fs.writeFileSync(path.join(t.backend.updatesDir, 'Data.json'), JSON.stringify(manifest));
    fs.writeFileSync(path.join(t.backend.updatesDir, 'pkg.zip'), Buffer.from([1, 2, 3]));
    expect((await t.api.get('Update/Data.json')).data).toEqual(manifest);
    const pkg = await t.api.get('Update/pkg.zip', { responseType: 'arraybuffer' });
    expect([...new Uint8Array(pkg.data)]).toEqual([1, 2, 3]);
    expect((await t.api.get('Update/..%2Fusers')).status).toBe(400);
  });
});

describe('backend control', () => {
  it('answers a scripted error once, then as usual, and logs headers and bodies', async () => {
    await t.api.post('__control/script', { path: 'Model/ModelData', answers: [{ status: 503, body: 'down' }] });
    expect((await t.api.get('Model/ModelData', { headers: t.headers(owner) })).status).toBe(503);
    expect((await t.api.get('Model/ModelData', { headers: t.headers(owner) })).status).toBe(200);
    await t.api.post('Feedback/Feedback', { title: 'Logged', message: 'Body' }, { headers: t.headers(owner) });
    const log = (await t.api.get('__control/log', { params: { path: 'Feedback/Feedback' } })).data;
    expect(log.at(-1)).toMatchObject({ method: 'POST', body: JSON.stringify({ title: 'Logged', message: 'Body' }) });
    expect(log.at(-1).headers.authorization).toBe(owner.idToken);
  });

  it('answers a preflight with the origin echoed and credentials allowed', async () => {
    const answer = await t.api.options('Project/Projects', {
      headers: { Origin: 'tolvane://localhost', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization,content-type' },
    });
    expect(answer.status).toBe(204);
    expect(answer.headers['access-control-allow-origin']).toBe('tolvane://localhost');
    expect(answer.headers['access-control-allow-credentials']).toBe('true');
    expect(answer.headers['access-control-allow-headers']).toBe('authorization,content-type');
  });
});
