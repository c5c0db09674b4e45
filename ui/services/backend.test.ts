// @vitest-environment jsdom
// The REST client against the real backend stand-in, with ID tokens from the Auth emulator.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { TestBackend } from '../../stand-ins/backend/testBackend';
import type { TestUser } from '../../stand-ins/lib/identityClient';
import type { ProjectRecord, UserProjectSettings } from '../lib/types';

type BackendModule = typeof import('./backend');

let t: TestBackend;
let api: BackendModule;
let notify: MockInstance;
let owner: TestUser;
let signedIn: { getIdToken(): Promise<string> };

const UPLOAD_FAILED = 'Project upload failed. It will be retried. If the issue persist, please refresh the window.';
const CONFLICT = {
  color: 'negative',
  message: 'Save failed due to a conflict. Please reload the browser.',
  caption: 'Have you opened the project in another tab or device?',
  position: 'top',
};

beforeAll(async () => {
  const { startTestBackend } = await import('../../stand-ins/backend/testBackend');
  t = await startTestBackend();
  owner = await t.emailUser();
  signedIn = { getIdToken: async () => owner.idToken };
  vi.stubEnv('TOLVANE_BACKEND_BASE_URL', t.backend.url);
  const { Notify } = await import('quasar');
  // the notification plug-in gets its create function when the app installs it; a recorder stands in
  const recorder = { create: (_options: unknown) => () => {} };
  notify = vi.spyOn(recorder, 'create');
  (Notify as unknown as typeof recorder).create = recorder.create;
  api = await import('./backend');
}, 90_000);

afterAll(async () => {
  vi.unstubAllEnvs();
  await t?.stop();
});

beforeEach(() => {
  notify.mockClear();
  t.backend.control.log.length = 0;
});

/** Notifications are shown once the component pack has loaded: let that happen first. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const messages = () => notify.mock.calls.map((c) => (c[0] as { message: string }).message);
const lastRequest = () => t.backend.control.log[t.backend.control.log.length - 1];

function projectRecord(projectId: string): ProjectRecord {
  const page = { id: 'p1', title: 'One', content: '<p>x</p>', order: 0, parentId: null, children: [{ id: 'ignored' }], dirty: true };
  return {
    projectName: `Project ${projectId}`,
    projectId,
    data: {
      etag: null,
      projectId,
      projectName: `Project ${projectId}`,
      projectSettings: { syncToCloud: true },
      projectType: 'story',
      files: [page as never],
      variables: [],
    },
    userSettings: { etag: null, prompts: [] } as unknown as UserProjectSettings,
  };
}

describe('project calls', () => {
  it('uploads, lists, reads, saves, pings, downloads and deletes a project', async () => {
    await api.apiUploadProject(signedIn, projectRecord('alpha'));
    const upload = lastRequest();
    expect(upload).toMatchObject({ method: 'POST', path: 'Project/Projects' });
    expect(upload.headers).toMatchObject({ accept: 'text/plain', 'content-type': 'application/json', authorization: owner.idToken });
    // the body goes through serializeNodes: two-space indent, no runtime keys
    expect(upload.body).toContain('\n  "projectName"');
    expect(upload.body).not.toMatch(/"(children|dirty)"/);

    const list = await api.apiListProjects(signedIn);
    expect(list.map((p) => p.projectId)).toContain('alpha');
    expect(lastRequest().headers['content-type']).toBe('application/json');

    const got = await api.apiGetProject(signedIn, 'alpha');
    expect(got.data.files!.map((f) => f.id)).toEqual(['p1']);

    const file = await api.apiGetProjectFile(signedIn, 'alpha', 'p1');
    expect(file).toMatchObject({ id: 'p1', title: 'One' });
    expect(lastRequest().path).toBe('Project/Projects/alpha/Files/p1');

    const etags = await api.apiSaveProjectFiles(signedIn, 'alpha', [
      { id: 'p2', requestType: 'Upsert', file: { id: 'p2', title: 'Two', parentId: null, order: 1, children: [] } as never },
    ]);
    expect(etags.map((e) => e.id)).toEqual(['p2']);
    expect(typeof etags[0].etag).toBe('string');
    expect(lastRequest().body).not.toContain('"children"');

    const settingsTag = await api.apiSaveUserProjectSettings(signedIn, 'alpha', { etag: got.userSettings!.etag } as UserProjectSettings);
    expect(typeof settingsTag.etag).toBe('string');
    const dataTag = await api.apiSaveProjectData(signedIn, 'alpha', { projectId: 'alpha', projectName: 'Renamed' });
    expect(typeof dataTag.etag).toBe('string');
    expect(lastRequest().path).toBe('Project/Projects/alpha/ProjectData');

    await expect(api.apiPingProject(signedIn, 'alpha')).resolves.toBeUndefined();
    expect(lastRequest()).toMatchObject({ method: 'GET', path: 'Project/Projects/alpha/Ping' });

    const zip = await api.apiDownloadProjectZip(signedIn, 'alpha');
    expect(Array.from(zip.slice(0, 2))).toEqual([0x50, 0x4b]); // "PK"
    const zipHeaders = lastRequest().headers;
    expect(zipHeaders.authorization).toBe(owner.idToken);
    expect(zipHeaders['content-type']).toBeUndefined();
    expect(zipHeaders.accept).not.toBe('text/plain');

    await api.apiDeleteProject(signedIn, 'alpha');
    expect(lastRequest()).toMatchObject({ method: 'DELETE', path: 'Project/Projects/alpha' });
    expect((await api.apiListProjects(signedIn)).map((p) => p.projectId)).not.toContain('alpha');
    await settle();
    expect(notify).not.toHaveBeenCalled();
  });

  it.each([
    ['page save', () => api.apiSaveProjectFiles(signedIn, 'conflict', [{ id: 'p1', requestType: 'Upsert', file: { id: 'p1', etag: 'stale', parentId: null } as never }])],
    ['settings save', () => api.apiSaveUserProjectSettings(signedIn, 'conflict', { etag: 'stale' } as UserProjectSettings)],
  ])('answers a stale %s with the conflict notification first, then the upload one', async (_name, call) => {
    await api.apiUploadProject(signedIn, projectRecord('conflict'));
    // first saves move the tags on, so "stale" is stale
    await api.apiSaveProjectFiles(signedIn, 'conflict', [{ id: 'p1', requestType: 'Upsert', file: { id: 'p1', parentId: null } as never }]);
    await api.apiSaveUserProjectSettings(signedIn, 'conflict', { etag: null } as UserProjectSettings);
    notify.mockClear();
    const error = await call().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(api.BackendStatusError);
    expect((error as InstanceType<BackendModule['BackendStatusError']>).status).toBe(412);
    expect((error as Error).message).toBe('Upload failed');
    await settle();
    expect(notify.mock.calls.map((c) => c[0])).toEqual([CONFLICT, { color: 'negative', message: UPLOAD_FAILED, position: 'top' }]);
  });

  it('answers a scripted 412 to the project data save the same way', async () => {
    t.backend.control.script('Project/Projects/beta/ProjectData', [{ status: 412, body: 'stale' }]);
    await expect(api.apiSaveProjectData(signedIn, 'beta', { projectId: 'beta' })).rejects.toThrow('Upload failed');
    await settle();
    expect(messages()).toEqual([CONFLICT.message, UPLOAD_FAILED]);
  });

  it.each([
    ['list', () => api.apiListProjects(signedIn), 'Project list failed. Please try again.', 'Project/Projects', 'Response status: 500'],
    ['upload', () => api.apiUploadProject(signedIn, projectRecord('x')), UPLOAD_FAILED, 'Project/Projects', 'Upload failed'],
    ['download', () => api.apiGetProject(signedIn, 'x'), 'Project download failed. Please try again.', 'Project/Projects/x', 'Response status: 500'],
    ['delete', () => api.apiDeleteProject(signedIn, 'x'), 'Project delete failed. Please try again.', 'Project/Projects/x', 'Response status: 500'],
    ['page', () => api.apiGetProjectFile(signedIn, 'x', 'y'), 'Project file download failed. Please try again.', 'Project/Projects/x/Files/y', 'Response status: 500'],
    ['ping', () => api.apiPingProject(signedIn, 'x'), 'Project ping failed.', 'Project/Projects/x/Ping', 'Response status: 500'],
    ['zip', () => api.apiDownloadProjectZip(signedIn, 'x'), 'Project download failed. Please try again.', 'Project/Projects/x/download', 'Response status: 500'],
    ['login', () => api.apiOnLogin(owner.idToken), 'Login verification failed.', 'User/OnLogin', 'Response status: 500'],
    ['state', () => api.apiSetUserState(owner.idToken, { projectCreated: true }), 'Login verification failed.', 'User/State', 'Response status: 500'],
    ['user info', () => api.apiGetUserInfo(owner.idToken), 'User info load failed.', 'User/UserInfo', 'Response status: 500'],
    ['user delete', () => api.apiDeleteCurrentUser(owner.idToken), 'User delete failed.', 'User/DeleteCurrentUser', 'Response status: 500'],
    ['models', () => api.apiGetModelData(owner.idToken), 'Could not fetch model data from cloud.', 'Model/ModelData', 'Response status: 500'],
    ['openrouter', () => api.apiSearchOpenRouterModels('x'), 'Could not fetch openrouter models from cloud.', 'Model/OpenRouterModels', 'Response status: 500'],
    ['generate', () => api.apiGenerateImage(owner.idToken, { modelName: 'm', prompt: 'p', number: 1, size: '1024x1024', quality: 'standard' }), 'Generation failed. Please try again.', 'Image/GenerateImage', 'Response status: 500'],
    ['upload image', () => api.apiUploadImage(owner.idToken, 'http://x/a.png', owner.uid), 'Image upload failed.', 'Image/UploadImage', 'Response status: 500'],
    ['upload raw', () => api.apiUploadImageRaw(owner.idToken, 'AAAA', owner.uid), 'Image upload failed.', 'Image/UploadImageRaw', 'Response status: 500'],
  ])('a failed %s call shows its notification and passes the error on', async (_name, call, message, path, errorText) => {
    t.backend.control.script(path, [{ status: 500, body: 'boom' }]);
    await expect(call()).rejects.toThrow(errorText);
    await settle();
    expect(notify.mock.calls.map((c) => c[0])).toEqual([{ color: 'negative', message, position: 'top' }]);
  });

  it('fails before sending when nobody is signed in, with the notification', async () => {
    await expect(api.apiListProjects(null)).rejects.toThrow();
    expect(t.backend.control.log).toEqual([]);
    await settle();
    expect(messages()).toEqual(['Project list failed. Please try again.']);
  });

  it.each([
    ['a 204 answer', { status: 204 }],
    ['a body that is no JSON', { status: 200, body: 'not json' }],
  ])('fails at parsing a project download on %s', async (_name, answer) => {
    t.backend.control.script('Project/Projects/gamma', [answer]);
    await expect(api.apiGetProject(signedIn, 'gamma')).rejects.toBeInstanceOf(SyntaxError);
    await settle();
    expect(messages()).toEqual(['Project download failed. Please try again.']);
  });

  it.each([
    ['a project list that is no list', 'Project/Projects', { projects: [] }, () => api.apiListProjects(signedIn), 'Project list failed. Please try again.'],
    ['page tags without tags', 'Project/Projects/delta/Files', [{ id: 'p1' }], () => api.apiSaveProjectFiles(signedIn, 'delta', []), UPLOAD_FAILED],
    ['a settings answer without a tag', 'Project/Projects/delta/UserProjectSettings', {}, () => api.apiSaveUserProjectSettings(signedIn, 'delta', {} as UserProjectSettings), UPLOAD_FAILED],
  ])('fails on %s', async (_name, path, body, call, message) => {
    t.backend.control.script(path, [{ status: 200, body }]);
    await expect(call()).rejects.toBeInstanceOf(api.BackendAnswerError);
    await settle();
    expect(messages()).toEqual([message]);
  });

  it('shows the notification on a network failure', async () => {
    t.backend.control.script('Project/Projects', [{ chunks: ['['], breakAfterChunks: 0 }]);
    await expect(api.apiListProjects(signedIn)).rejects.toThrow();
    await settle();
    expect(messages()).toEqual(['Project list failed. Please try again.']);
  });

  it('attaches the abort controller', async () => {
    t.backend.control.script('Project/Projects', [{ delayMs: 2000, body: [] }]);
    const abort = new AbortController();
    const pending = api.apiListProjects(signedIn, abort);
    setTimeout(() => abort.abort(), 50);
    await expect(pending).rejects.toThrow(/abort/i);
  });
});

describe('ids in paths', () => {
  it.each([
    ['a/../b', 'Project/Projects/a%2F..%2Fb/Ping'],
    ['a b?c#d', 'Project/Projects/a%20b%3Fc%23d/Ping'],
  ])('percent-encodes %j', async (id, path) => {
    await expect(api.apiPingProject(signedIn, id)).rejects.toThrow('Response status: 400');
    // among what reached the backend: a late request of an earlier test may come after it
    expect(t.backend.control.log.map((r) => r.path)).toContain(path);
  });

  it('encodes both ids of a page read', async () => {
    await expect(api.apiGetProjectFile(signedIn, 'p/1', 'f?2')).rejects.toThrow();
    expect(t.backend.control.log.map((r) => r.path)).toContain('Project/Projects/p%2F1/Files/f%3F2');
  });

  it.each(['', '.', '..'])('refuses the id %j before sending, with the notification', async (id) => {
    await expect(api.apiDeleteProject(signedIn, id)).rejects.toThrow('Invalid id');
    expect(t.backend.control.log).toEqual([]);
    await settle();
    expect(messages()).toEqual(['Project delete failed. Please try again.']);
  });
});

describe('user, model and image calls', () => {
  it('logs in, sets the state and reads the user record as text', async () => {
    await api.apiOnLogin(owner.idToken);
    expect(lastRequest().body).toBe('');
    await api.apiSetUserState(owner.idToken, { projectCreated: true });
    expect(JSON.parse(lastRequest().body)).toEqual({ projectCreated: true });
    const info = await api.apiGetUserInfo(owner.idToken);
    expect(typeof info).toBe('string');
    expect(JSON.parse(info)).toMatchObject({ uid: owner.uid, state: 2 });
  });

  it('reads the model catalogue as text', async () => {
    const text = await api.apiGetModelData(owner.idToken);
    expect(() => JSON.parse(text)).not.toThrow();
    expect(lastRequest().headers.authorization).toBe(owner.idToken);
  });

  it.each([
    [undefined, undefined, { name: '', take: '10' }],
    ['gpt', 5, { name: 'gpt', take: '5' }],
    ['a&b=c', 3, { name: 'a&b=c', take: '3' }],
  ])('searches OpenRouter models without a token (%j, %j)', async (search, take, query) => {
    const found = await api.apiSearchOpenRouterModels(search, take);
    expect(Array.isArray(found)).toBe(true);
    const request = lastRequest();
    expect(request.query).toEqual(query);
    expect(Object.keys(request.query)).toEqual(['name', 'take']);
    expect(request.headers.authorization).toBeUndefined();
  });

  it('generates an image for the user, and relays to an image server without a token', async () => {
    const images = (await api.apiGenerateImage(owner.idToken, { modelName: 'dall-e-3', prompt: 'a cat', number: 1, size: '1024x1024', quality: 'standard' })) as { url: string }[];
    expect(images[0].url).toMatch(/\.png$/);
    t.backend.control.script('Image/GenerateImage', [{ status: 200, body: { images: ['AAAA'] } }]);
    const relayed = await api.apiGenerateImageAtUrl('http://127.0.0.1:1/sdapi/v1/txt2img', 'a dog');
    expect(relayed).toEqual({ images: ['AAAA'] });
    const request = lastRequest();
    expect(request.headers.authorization).toBeUndefined();
    expect(request.headers.accept).toBe('application/json');
    expect(JSON.parse(request.body)).toEqual({ apiUrl: 'http://127.0.0.1:1/sdapi/v1/txt2img', requestData: 'a dog' });
  });

  it('uploads raw image bytes and answers the stored address as text', async () => {
    const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    const url = await api.apiUploadImageRaw(owner.idToken, png, owner.uid);
    expect(url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/Image\/Files\/.+\.png$/);
    const copy = await api.apiUploadImage(owner.idToken, url, owner.uid);
    expect(copy).toMatch(/\.png$/);
    expect(copy).not.toBe(url);
  });

  it('deletes the current user', async () => {
    const doomed = await t.emailUser();
    await api.apiOnLogin(doomed.idToken);
    await api.apiDeleteCurrentUser(doomed.idToken);
    expect(lastRequest()).toMatchObject({ method: 'DELETE', path: 'User/DeleteCurrentUser' });
  });
});
