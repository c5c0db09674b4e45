// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import type { ProjectFile, ProjectRecord, UserProjectSettings } from '../../lib/types';
import { createDocumentNode, flattenNodes } from '../../lib/pageTree';
import { createFilesState } from './state';
import { createCloudSync, type CloudApi, type CloudPorts } from './cloud';
import { noteChange } from './changes';
import { startCloudWorld, type CloudWorld, type SignedInHook } from '../../test-support/cloudWorld';
import { SAVE_CONFLICTS_KEY } from '../../lib/saveConflicts';

const signedIn = vi.hoisted(() => ({ user: null }) as SignedInHook);
vi.mock('../../services/identity', () => ({
  identityAuth: () => ({ currentUser: signedIn.user }),
  waitForCurrentUser: async () => signedIn.user,
}));
// the writer's answers to the conflict dialog (the dialog itself has its own test)
const writer = vi.hoisted(() => ({ answers: [] as string[], asked: [] as string[] }));
vi.mock('../../components/files/saveConflict', () => ({
  askSaveConflict: async (title: string) => {
    writer.asked.push(title);
    return writer.answers.shift() ?? 'later';
  },
}));

const user = { uid: 'u1', getIdToken: async () => 'token' };

function setup(options: { syncToCloud?: boolean; loadedUserSettings?: boolean; nextTask?: () => Promise<void> } = {}) {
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
    nextTask: options.nextTask,
    askConflict: async () => 'later',
    keptVersions: { read: () => null, write: () => undefined },
    addPageAfter: () => {
      throw new Error('not used');
    },
    takeOutOfTree: () => {
      throw new Error('not used');
    },
    putInPlaceOf: () => {
      throw new Error('not used');
    },
    unsentDeletions: { read: () => null, write: () => undefined },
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

// one backend for the file: the client reads the backend's address once
let started: Promise<CloudWorld> | null = null;
const backendWorld = () => (started ??= startCloudWorld());
afterAll(async () => (await started)?.stop());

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

  describe('that lets the writer type between its steps', () => {
    // each pause of the tick waits here until the test lets it go on
    const steps = () => {
      const waiting: (() => void)[] = [];
      return {
        nextTask: () => new Promise<void>((resolve) => waiting.push(resolve)),
        async goOn() {
          while (!waiting.length) await Promise.resolve();
          waiting.shift()!();
        },
      };
    };

    it('sends the text typed during its pauses and leaves the page clean', async () => {
      const pauses = steps();
      const t = setup({ nextTask: pauses.nextTask });
      t.edit(t.a, '<p>one</p>');
      const tick = t.sync.syncProjectToCloud(false);
      await pauses.goOn();
      t.edit(t.a, '<p>one two</p>');
      await pauses.goOn();
      await tick;
      const sent = t.calls.map((c) => (c.body as { file: { content: string } }[])[0].file.content);
      expect(sent).toEqual(['<p>one two</p>']);
      expect(t.a.dirty).toBe(false);
    });

    it('sends nothing of a project another one replaced meanwhile', async () => {
      const pauses = steps();
      const t = setup({ nextTask: pauses.nextTask });
      t.edit(t.a, '<p>one</p>');
      const tick = t.sync.syncProjectToCloud(false);
      await pauses.goOn();
      t.state.projectId = 'p2';
      await pauses.goOn();
      await tick;
      expect(t.kinds()).toEqual([]);
    });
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

  it.each([
    ['a refused page save', 'files', Object.assign(new Error('Upload failed'), { status: 500 }), true],
    ['a page save in conflict', 'files', Object.assign(new Error('Upload failed'), { status: 412 }), false],
    ['a refused forced data save', 'data', new Error('Upload failed'), true],
  ] as const)('reports %s as saves failing until the next save of it succeeds', async (_name, kind, error, failing) => {
    const t = setup();
    const call = kind === 'files' ? t.api.saveProjectFiles : t.api.saveProjectData;
    vi.mocked(call).mockRejectedValueOnce(error);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    t.edit(t.a, '<p>x</p>');
    await t.sync.syncProjectToCloud(kind === 'data').catch(() => undefined);
    expect(t.sync.savesFailing()).toBe(failing);
    t.edit(t.a, '<p>y</p>');
    await t.sync.syncProjectToCloud(kind === 'data');
    expect(t.sync.savesFailing()).toBe(false);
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
    world = await backendWorld();
  }, 90_000);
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

describe('a page save refused because another device saved first, against the backend', () => {
  let world: CloudWorld;
  beforeAll(async () => {
    world = await backendWorld();
  }, 90_000);
  beforeEach(() => {
    vi.useRealTimers();
    setActivePinia(createPinia());
    world.signIn(signedIn);
    window.localStorage.clear();
    world.clearNotices();
    writer.answers = [];
    writer.asked = [];
    for (const kind of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, kind).mockImplementation(() => {});
  });

  async function conflict() {
    const projectId = await world.cloudProject([
      { id: 'alpha', title: 'Alpha', content: '<p>alpha</p>', order: 0, parentId: null },
      { id: 'beta', title: 'Beta', content: '<p>beta</p>', order: 1, parentId: null },
    ]);
    const files = world.useFilesStore();
    await files.loadCloudProject(projectId);
    const alpha = files.getFile('alpha')!;
    alpha.content = '<p>mine</p>';
    files.setDirty(alpha);
    const stored = (await world.storedPage(projectId, 'alpha'))!;
    const other = await world.t.api.post(
      `Project/Projects/${projectId}/Files`,
      [{ id: 'alpha', requestType: 'Upsert', file: { ...stored, content: '<p>theirs</p>' } }],
      { headers: world.t.headers(world.owner) },
    );
    expect(other.status).toBe(200);
    const pageSaves: string[] = [];
    const realFetch = globalThis.fetch;
    const spy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      if (init?.method === 'POST' && String(input).endsWith('/Files')) pageSaves.push(String(init.body));
      return realFetch(input, init);
    });
    return { projectId, files, alpha, pageSaves, restore: () => spy.mockRestore() };
  }

  const messages = () => world.notices().map((n) => n.message);
  const flushDialogs = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('stops sending the page after the refusal, and asks the writer once', async () => {
    const c = await conflict();
    try {
      for (let tick = 0; tick < 4; tick++) await c.files.syncProjectToCloud(false);
      await vi.waitFor(() => expect(writer.asked).toEqual(['Alpha']));
      for (let tick = 0; tick < 3; tick++) await c.files.syncProjectToCloud(false);
      expect(c.pageSaves.filter((body) => body.includes('"alpha"'))).toHaveLength(1);
      expect(messages().filter((m) => m === 'Save failed due to a conflict. Please reload the browser.')).toHaveLength(1);
      expect(writer.asked).toEqual(['Alpha']);
      expect(c.alpha).toMatchObject({ content: '<p>mine</p>', dirty: true });
    } finally {
      c.restore();
    }
  });

  it('"Keep mine" saves my text over theirs', async () => {
    const c = await conflict();
    writer.answers = ['mine'];
    try {
      await c.files.syncProjectToCloud(false);
      await vi.waitFor(() => expect(writer.asked).toEqual(['Alpha']));
      await flushDialogs();
      await c.files.syncProjectToCloud(false);
      expect(c.alpha.dirty).toBe(false);
      expect((await world.storedPage(c.projectId, 'alpha'))!.content).toBe('<p>mine</p>');
      expect(window.localStorage.getItem(SAVE_CONFLICTS_KEY)).toBe('{}');
    } finally {
      c.restore();
    }
  });

  it('"Take theirs" shows their text and keeps mine as a new page beside it', async () => {
    const c = await conflict();
    writer.answers = ['theirs'];
    try {
      await c.files.syncProjectToCloud(false);
      await vi.waitFor(() => expect(writer.asked).toEqual(['Alpha']));
      await flushDialogs();
      expect(c.alpha).toMatchObject({ content: '<p>theirs</p>', dirty: false });
      expect(c.files.files.map((p) => p.title)).toEqual(['Alpha', 'Alpha (my version)', 'Beta', 'Trash Bin']);
      await c.files.syncProjectToCloud(false);
      const stored = await world.storedPages(c.projectId);
      expect(stored.filter((p) => p.parentId === null).map((p) => [p.title, p.content])).toEqual([
        ['Alpha', '<p>theirs</p>'],
        ['Alpha (my version)', '<p>mine</p>'],
        ['Beta', '<p>beta</p>'],
        ['Trash Bin', ''],
      ]);
    } finally {
      c.restore();
    }
  });

  it('"Decide later" keeps my text across a reload and asks again there', async () => {
    const c = await conflict();
    writer.answers = ['later'];
    try {
      await c.files.syncProjectToCloud(false);
      await vi.waitFor(() => expect(writer.asked).toEqual(['Alpha']));
      await flushDialogs();
      c.alpha.content = '<p>mine, and more</p>';
      c.files.setDirty(c.alpha);
      await c.files.syncProjectToCloud(false);
      expect((await world.storedPage(c.projectId, 'alpha'))!.content).toBe('<p>theirs</p>');
    } finally {
      c.restore();
    }

    // the page reloads: the stores start again from nothing
    setActivePinia(createPinia());
    writer.answers = ['mine'];
    const files = world.useFilesStore();
    await files.loadCloudProject(c.projectId);
    expect(files.getFile('alpha')).toMatchObject({ content: '<p>mine, and more</p>', dirty: true });
    await vi.waitFor(() => expect(writer.asked).toEqual(['Alpha', 'Alpha']));
    await flushDialogs();
    await files.syncProjectToCloud(false);
    expect((await world.storedPage(c.projectId, 'alpha'))!.content).toBe('<p>mine, and more</p>');
  });

  it('a trash bin changed on both devices is saved without a question: it holds no text of the writer', async () => {
    const projectId = await world.cloudProject([{ id: 'alpha', title: 'Alpha', content: '<p>alpha</p>', order: 0, parentId: null }]);
    const files = world.useFilesStore();
    await files.loadCloudProject(projectId);
    await files.syncProjectToCloud(false);
    const bin = files.getFile('__trash_bin__')!;
    const stored = (await world.storedPage(projectId, '__trash_bin__'))!;
    const other = await world.t.api.post(
      `Project/Projects/${projectId}/Files`,
      [{ id: '__trash_bin__', requestType: 'Upsert', file: { ...stored, expanded: !bin.expanded } }],
      { headers: world.t.headers(world.owner) },
    );
    expect(other.status).toBe(200);
    bin.order = 5;
    files.setDirty(bin);
    // a page saved in the same batch is no conflict either
    const alpha = files.getFile('alpha')!;
    alpha.content = '<p>mine</p>';
    files.setDirty(alpha);
    for (let tick = 0; tick < 3; tick++) await files.syncProjectToCloud(false);
    await flushDialogs();
    expect(writer.asked).toEqual([]);
    expect([bin.dirty, alpha.dirty]).toEqual([false, false]);
    expect((await world.storedPage(projectId, '__trash_bin__'))!.order).toBe(5);
    expect((await world.storedPage(projectId, 'alpha'))!.content).toBe('<p>mine</p>');
  });
});
