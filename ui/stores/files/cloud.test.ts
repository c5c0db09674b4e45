// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import type { ProjectFile, ProjectRecord, UserProjectSettings } from '../../lib/types';
import { createDocumentNode, flattenNodes } from '../../lib/pageTree';
import { createFilesState } from './state';
import { createCloudSync, type CloudApi, type CloudPorts } from './cloud';
import { noteChange } from './changes';
import { startCloudWorld, type CloudWorld, type SignedInHook } from './test/cloudWorld';

const signedIn = vi.hoisted(() => ({ user: null }) as SignedInHook);
vi.mock('../../services/identity', () => ({
  identityAuth: () => ({ currentUser: signedIn.user }),
  waitForCurrentUser: async () => signedIn.user,
}));

const user = { uid: 'u1', getIdToken: async () => 'token' };

function setup(options: { syncToCloud?: boolean; loadedUserSettings?: boolean } = {}) {
  const state = reactive(createFilesState());
  state.projectId = 'p1';
  state.projectName = 'Novel';
  state.projectSettings = { syncToCloud: options.syncToCloud ?? true };
  state.loadedUserSettings = options.loadedUserSettings ?? true;
  const a = createDocumentNode('A');
  const b = createDocumentNode('B');
  state.files.push(a, b);
  const settings = { tabs: [], etag: 'settings-1' } as unknown as UserProjectSettings;
  const calls: { kind: string; body: unknown }[] = [];
  let pending: (() => void) | null = null;
  const api: CloudApi = {
    saveUserProjectSettings: vi.fn(async (_u, _p, body) => (calls.push({ kind: 'settings', body }), { etag: 'settings-2' })),
    saveProjectData: vi.fn(async (_u, _p, body) => (calls.push({ kind: 'data', body }), { etag: 'data-2' })),
    saveProjectFiles: vi.fn(async (_u, _p, requests) => {
      calls.push({ kind: 'files', body: requests });
      if (pending === null && holdPageSaves) await new Promise<void>((resolve) => (pending = resolve));
      return requests.map((r: { id: string }) => ({ id: r.id, etag: `etag-${r.id}` }));
    }),
    uploadProject: vi.fn(async () => undefined),
    getProjectFile: vi.fn(async () => ({ ...a, title: 'From cloud', parentId: 'elsewhere' })),
    getProject: vi.fn(async () => ({ projectName: 'Novel', projectId: 'p1', data: {}, userSettings: {} }) as never),
    downloadProjectZip: vi.fn(async () => new Uint8Array([1, 2])),
    pingProject: vi.fn(async () => undefined),
    deleteProject: vi.fn(async () => undefined),
  };
  let holdPageSaves = false;
  const ports: CloudPorts = {
    api,
    currentUser: () => user,
    getUserProjectSettings: (withoutEtag) => (withoutEtag ? { ...settings, etag: undefined } : settings),
    setUserSettingsEtag: (etag) => (settings.etag = etag),
    getProjectData: () => ({ projectName: state.projectName, variables: state.variables }) as never,
    getProject: () => ({}) as never,
    getDirtyFiles: () => flattenNodes(state.files).filter((p) => p.dirty),
    getFile: (id) => flattenNodes(state.files).find((p) => p.id === id),
    canSave: () => true,
    setSyncIndicator: () => undefined,
    notify: () => undefined,
    desktop: () => false,
    pickSavePath: async () => null,
    writeTextFileAt: async () => undefined,
    writeBinaryFileAt: async () => undefined,
    download: vi.fn(),
    leaveGuard: null,
    forcedQuickSave: () => undefined,
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
  const sync = createCloudSync(state, ports);
  // what a project load stores
  state.lastUserProjectSettingsHash = sync.computeUserProjectSettingsHash();
  state.lastProjectDataHash = sync.computerProjectDataHash();
  const kinds = () => calls.map((c) => c.kind);
  const edit = (page: ProjectFile, content: string) => {
    page.content = content;
    page.dirty = true;
    noteChange(page);
  };
  return {
    state,
    api,
    sync,
    calls,
    kinds,
    edit,
    a: state.files[0],
    b: state.files[1],
    holdPageSaves: () => (holdPageSaves = true),
    release: () => pending?.(),
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('a synchronisation tick', () => {
  it('sends nothing when nothing changed', async () => {
    const t = setup();
    await t.sync.syncProjectToCloud(false);
    await vi.advanceTimersByTimeAsync(10000);
    expect(t.kinds()).toEqual([]);
  });

  it('sends a data change once, about 5000 ms after the first tick that saw it', async () => {
    const t = setup();
    t.state.variables.push({ title: 'Mood', value: 'dark' } as never);
    for (let tick = 0; tick < 3; tick++) {
      await t.sync.syncProjectToCloud(false);
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(t.kinds()).toEqual([]);
    await vi.advanceTimersByTimeAsync(2100);
    expect(t.kinds()).toEqual(['data']);
    expect(t.state.etag).toBe('data-2');
  });

  it('sends settings and data when forced, even unchanged', async () => {
    const t = setup();
    await t.sync.syncProjectToCloud(true);
    expect(t.kinds()).toEqual(['settings', 'data']);
  });

  it('never sends settings of a project loaded without them', async () => {
    const t = setup({ loadedUserSettings: false });
    await t.sync.syncProjectToCloud(true);
    expect(t.kinds()).toEqual(['data']);
  });

  it('sends dirty pages in one request, takes their tags and cleans them', async () => {
    const t = setup();
    t.edit(t.a, '<p>one</p>');
    t.edit(t.b, '<p>two</p>');
    await t.sync.syncProjectToCloud(false);
    expect(t.kinds()).toEqual(['files']);
    const sent = t.calls[0].body as { id: string; requestType: string; file: Record<string, unknown> }[];
    expect(sent.map((r) => [r.id, r.requestType])).toEqual([
      [t.a.id, 'Upsert'],
      [t.b.id, 'Upsert'],
    ]);
    expect(Object.keys(sent[0].file)).not.toContain('dirty');
    expect([t.a.dirty, t.b.dirty, t.a.etag, t.b.etag]).toEqual([false, false, `etag-${t.a.id}`, `etag-${t.b.id}`]);
  });

  it('keeps a page dirty when it was edited while its save was in flight', async () => {
    const t = setup();
    t.holdPageSaves();
    t.edit(t.a, '<p>first</p>');
    const tick = t.sync.syncProjectToCloud(false);
    await vi.advanceTimersByTimeAsync(0);
    t.edit(t.a, '<p>second</p>');
    t.release();
    await tick;
    expect(t.a.dirty).toBe(true);
  });

  it('keeps pages dirty when their save fails', async () => {
    const t = setup();
    vi.mocked(t.api.saveProjectFiles).mockRejectedValueOnce(new Error('412'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    t.edit(t.a, '<p>x</p>');
    await t.sync.syncProjectToCloud(false);
    expect(t.a.dirty).toBe(true);
  });

  it('clears the settings hash when a settings save fails, so the next tick saves again', async () => {
    const t = setup();
    vi.mocked(t.api.saveUserProjectSettings).mockRejectedValueOnce(new Error('conflict'));
    await expect(t.sync.syncProjectToCloud(true)).rejects.toThrow('conflict');
    expect(t.state.lastUserProjectSettingsHash).toBeNull();
    await t.sync.syncProjectToCloud(false);
    await vi.advanceTimersByTimeAsync(5100);
    expect(t.kinds()).toEqual(['settings']);
  });

  it('sends no page save for a local project', async () => {
    const t = setup({ syncToCloud: false });
    t.edit(t.a, '<p>x</p>');
    expect(await t.sync.saveProjectFiles([{ id: t.a.id, requestType: 'Upsert', file: t.a }])).toBeUndefined();
    expect(t.kinds()).toEqual([]);
  });
});

describe('debounced saves', () => {
  it.each([
    ['a local project', { projectId: 'local-1', syncToCloud: false }],
    ['another cloud project', { projectId: 'cloud-2', syncToCloud: true }],
  ])('never post the data of %s opened while they wait', async (_name, next) => {
    const t = setup();
    t.state.variables.push({ title: 'Mood', value: 'dark' } as never);
    await t.sync.syncProjectToCloud(false);
    t.state.projectId = next.projectId;
    t.state.projectSettings = { syncToCloud: next.syncToCloud };
    t.state.variables = [{ title: 'Other', value: 'project' } as never];
    await vi.advanceTimersByTimeAsync(10000);
    expect(t.kinds()).toEqual([]);
  });

  it('are sent at once by a flush, and replaced by a forced synchronisation', async () => {
    const t = setup();
    t.state.variables.push({ title: 'Mood', value: 'dark' } as never);
    await t.sync.syncProjectToCloud(false);
    await t.sync.flushDebouncedSaves();
    expect(t.kinds()).toEqual(['data']);

    t.state.variables.push({ title: 'Pace', value: 'fast' } as never);
    await t.sync.syncProjectToCloud(false);
    await t.sync.syncProjectToCloud(true);
    await vi.advanceTimersByTimeAsync(10000);
    expect(t.kinds()).toEqual(['data', 'settings', 'data']);
  });
});

describe('re-reading a page', () => {
  it('keeps the local page when the cloud copy moved elsewhere', async () => {
    const t = setup();
    t.a.title = 'Local';
    await t.sync.loadFileFromCloud(t.a.id);
    expect(t.a.title).toBe('Local');
  });

  it('takes the text fields of an unmoved cloud copy, never its labels', async () => {
    const t = setup();
    vi.mocked(t.api.getProjectFile).mockResolvedValueOnce({
      ...t.a,
      title: 'From cloud',
      content: '<p>new</p>',
      labels: [{ label: 'x', color: 'red' }],
      etag: 'e9',
    });
    await t.sync.loadFileFromCloud(t.a.id);
    expect([t.a.title, t.a.content, t.a.etag, t.a.labels]).toEqual(['From cloud', '<p>new</p>', 'e9', []]);
  });
});

describe('a project switch while a debounced save waits, against the backend', () => {
  let world: CloudWorld;
  beforeAll(async () => {
    world = await startCloudWorld();
  }, 90_000);
  afterAll(async () => world?.stop());
  beforeEach(() => {
    vi.useRealTimers();
    setActivePinia(createPinia());
    world.signIn(signedIn);
    for (const kind of ['log', 'info', 'warn'] as const) vi.spyOn(console, kind).mockImplementation(() => {});
  });

  const localRecord = (projectId: string) =>
    ({
      projectName: 'Local novel',
      projectId,
      data: { projectId, projectName: 'Local novel', projectSettings: { syncToCloud: false }, files: [{ id: 'l1', title: 'Local page', parentId: null }], variables: [{ title: 'Secret', value: 'local only' }] },
      userSettings: {},
    }) as unknown as ProjectRecord;

  it('sends the change for the project it was made in, and nothing of the local project opened next', async () => {
    const projectId = await world.cloudProject([{ id: 'c1', title: 'Cloud page', parentId: null, order: 0 }]);
    const files = world.useFilesStore();
    await files.loadCloudProject(projectId);
    const posted: string[] = [];
    const realFetch = globalThis.fetch;
    const spy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      const url = String(input);
      if (init?.method === 'POST' && /\/(ProjectData|UserProjectSettings)$/.test(url)) posted.push(url);
      return realFetch(input, init);
    });
    try {
      files.variables.push({ title: 'Mood', value: 'dark' } as never);
      await files.syncProjectToCloud(false);
      expect(posted).toEqual([]);

      await files.loadProject(localRecord('local-7'), false, false);
      expect(files.projectId).toBe('local-7');
      const stored = (await world.t.api.get(`Project/Projects/${projectId}`, { headers: world.t.headers(world.owner) })).data as ProjectRecord;
      expect(stored.data.variables?.map((v) => [v.title, v.value])).toEqual([['Mood', 'dark']]);

      // the local project's ticks post nothing, however long they run
      files.variables.push({ title: 'More', value: 'local' } as never);
      await files.syncProjectToCloud(false);
      await files.syncProjectToCloud(true);
      expect(posted.filter((url) => url.includes('local-7'))).toEqual([]);
      expect(posted).toEqual([`${world.t.backend.url}Project/Projects/${projectId}/ProjectData`]);
    } finally {
      spy.mockRestore();
    }
  });
});
