import { describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import type { ProjectFile, ProjectRecord, UserProjectSettings } from '../../lib/types';
import { serializeNodes, TRASH_BIN_ID } from '../../lib/pageTree';
import { createFilesState } from './state';
import { createFilesReadActions } from './read';
import { createTreeOperations } from './operations';
import { createFilesLifecycle, RECENT_FILES_KEY, type LifecyclePorts } from './lifecycle';

const DAY = 24 * 60 * 60 * 1000;
/** What a file holds: the text, whether it was handed over as text or as its UTF-8 bytes. */
const asText = (text: string | Uint8Array) => (typeof text === 'string' ? text : new TextDecoder().decode(text));
/** A value as it is stored: without the memory-only keys. */
const stored = (value: unknown) => JSON.parse(serializeNodes(value));

interface Deferred {
  resolve(): void;
  reject(error: Error): void;
}

/** The store's pieces over recording ports: a disk of path → text, a local storage, a history. */
function fixture(options: { desktop?: boolean; holdWrites?: boolean; settingsFail?: boolean } = {}) {
  const control = { hold: options.holdWrites ?? false };
  const state = reactive(createFilesState());
  const read = createFilesReadActions(state);
  const disk = new Map<string, string>();
  const writes: string[] = [];
  const held: Deferred[] = [];
  const notes: string[] = [];
  const storage = new Map<string, string>();
  const history: { kind: string; fileId: string }[] = [];
  const downloads: { text: string; name: string }[] = [];
  const dialog = { open: null as string | null, save: null as string | null, opens: 0, saves: 0, proposed: [] as (string | undefined)[] };
  let browserFile: { name: string; text: string } | null = null;
  let settings: Record<string, unknown> = { etag: 's1', prompts: [] };
  const prompts = {
    restoreDefaultSettings: vi.fn(() => {
      settings = { etag: null, prompts: [] };
    }),
    applySettings: vi.fn(async (blob: UserProjectSettings) => {
      if (options.settingsFail && (blob as unknown as Record<string, unknown>).bad) throw new Error('bad settings');
      settings = JSON.parse(JSON.stringify(blob));
    }),
    getUserProjectSettings: (withoutEtag = false) => {
      const copy = JSON.parse(JSON.stringify(settings));
      if (withoutEtag) delete copy.etag;
      return copy as UserProjectSettings;
    },
    addContextType: vi.fn(),
  };
  const ops = createTreeOperations(state, read, {
    notify: (_kind, message) => notes.push(message),
    saveProjectFiles: async () => undefined,
    defaultFileTemplate: () => null,
    armLeaveGuard: () => {},
    now: () => Date.now(),
  });
  const ports: LifecyclePorts = {
    prompts,
    notify: (_kind, message) => notes.push(message),
    desktop: () => options.desktop ?? true,
    pickOpenPath: async () => {
      dialog.opens++;
      return dialog.open;
    },
    pickSavePath: async (options) => {
      dialog.saves++;
      dialog.proposed.push(options.defaultPath);
      return dialog.save;
    },
    readTextFileAt: async (path) => {
      const text = disk.get(path);
      if (text === undefined) throw new Error(`no file ${path}`);
      return text;
    },
    writeTextFileAt: async (path, text) => {
      writes.push(path);
      if (control.hold) await new Promise<void>((resolve, reject) => held.push({ resolve, reject }));
      disk.set(path, asText(text));
    },
    downloadText: (text, name) => downloads.push({ text: asText(text), name }),
    pickTextFile: async () => browserFile,
    storage: { get: (k) => storage.get(k) ?? null, set: (k, v) => void storage.set(k, v) },
    history: { replace: (s) => void history.push({ kind: 'replace', ...s }), push: (s) => void history.push({ kind: 'push', ...s }) },
    signedIn: () => true,
    fetchCloudProject: async () => {
      throw new Error('not used');
    },
    cleanupOldDeletedFiles: ops.cleanupOldDeletedFiles,
    ensureTrashBinExists: ops.ensureTrashBinExists,
    getDirtyFiles: read.getDirtyFiles,
    getFile: read.getFile,
  };
  const life = createFilesLifecycle(state, ports);
  const flush = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };
  return {
    state,
    read,
    ops,
    life,
    disk,
    writes,
    held,
    notes,
    storage,
    history,
    downloads,
    dialog,
    prompts,
    ports,
    control,
    flush,
    setBrowserFile: (f: { name: string; text: string } | null) => {
      browserFile = f;
    },
    page: (title: string) => (read.queryFiles((p) => p.title === title, state.files, true) as ProjectFile[])[0],
  };
}

function record(files: Partial<ProjectFile>[], extra: Partial<ProjectRecord['data']> = {}, userSettings: unknown = { etag: 'u1', prompts: [{ id: 'p1' }] }) {
  return {
    projectName: 'Novel',
    projectId: 'proj-1',
    data: { etag: 'e1', projectId: 'proj-1', projectName: 'Novel', projectSettings: { syncToCloud: false }, projectType: 'story', files, variables: [{ title: 'A', value: '1' }], ...extra },
    userSettings,
  } as unknown as ProjectRecord;
}

const storyRecord = (): ProjectRecord =>
  ({ projectName: 'My Story', projectId: 'story-1', data: { projectType: 'story', projectSettings: { syncToCloud: false, initialWritingStyle: 'Terse.' } }, userSettings: {} }) as unknown as ProjectRecord;

describe('the local project file', () => {
  it('is the project record in its key order with two-space indent and no runtime keys', async () => {
    const f = fixture();
    f.dialog.save = '/p/new.tolva';
    await f.life.loadProject(storyRecord(), true, null, false, true);
    f.ops.setDirty(f.page('Act 1'));
    expect(await f.life.saveProjectDataToFile()).toBe('/p/new.tolva');
    const text = f.disk.get('/p/new.tolva')!;
    expect(text).toBe(serializeNodes(f.life.getProject()));
    const parsed = JSON.parse(text);
    expect(Object.keys(parsed)).toEqual(['projectName', 'projectId', 'data', 'userSettings']);
    expect(Object.keys(parsed.data)).toEqual(['etag', 'projectId', 'projectName', 'projectSettings', 'projectType', 'files', 'variables']);
    expect(text.split('\n')[1]).toBe('  "projectName": "My Story",');
    expect(text).not.toMatch(/"(children|parent|dirty)"/);
    // flat pre-order: a page before its children, siblings in display order
    expect(parsed.data.files.map((p: ProjectFile) => p.title)).toEqual([
      'Manuscript', 'Act 1', 'Chapter 1', 'Act 2', 'Act 3', 'Characters', 'Places', 'Notes', 'Research', 'Trash Bin',
    ]);
    expect(parsed.data.projectSettings).toEqual({ syncToCloud: false });
    expect(parsed.data.variables[0]).toMatchObject({ title: 'WritingStyle', value: 'Terse.' });
    expect(f.state.currentLocalProjectDataFile).toBe('/p/new.tolva');
    expect(f.read.getDirtyFiles()).toEqual([]);
  });

  it('round-trips: the reopened file gives the same tree, variables and settings, as a local project', async () => {
    const f = fixture();
    f.dialog.save = '/p/a.tolva';
    await f.life.loadProject(storyRecord(), true);
    const hero = await f.ops.addFile('Hero', f.page('Characters'));
    f.ops.toggleFileLabel(hero, { label: 'Main', color: 'red' });
    f.state.projectSettings.syncToCloud = true; // even a file that says so opens as local
    await f.life.saveProjectDataToFile();
    const before = f.life.getProject();

    const g = fixture();
    g.disk.set('/p/a.tolva', f.disk.get('/p/a.tolva')!);
    expect(await g.life.loadDataFile('/p/a.tolva')).toBe('/p/a.tolva');
    const after = g.life.getProject();
    expect(stored(after.data.files)).toEqual(stored(before.data.files));
    expect(after.data.variables).toEqual(before.data.variables);
    expect(after.userSettings).toEqual(before.userSettings);
    expect(g.state.projectSettings).toEqual({ syncToCloud: false });
    expect(g.page('Hero').parent).toBe(g.page('Characters'));
    expect(g.state.currentLocalProjectDataFile).toBe('/p/a.tolva');
    expect(JSON.parse(g.storage.get(RECENT_FILES_KEY)!)).toEqual(['/p/a.tolva']);
  });

  it('proposes the safe file name with its extension, in the folder of the last saved file', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    f.dialog.save = null;
    await f.life.saveProjectDataToFile();
    f.state.recentProjectDataFiles = ['/home/w/Books/older.tolva'];
    await f.life.saveProjectDataToFile();
    expect(f.dialog.proposed).toEqual(['my_story.tolva', '/home/w/Books/my_story.tolva']);
  });

  it('writes nothing when the save dialog is cancelled', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    f.ops.setDirty(f.page('Act 1'));
    f.dialog.save = null;
    expect(await f.life.saveProjectDataToFile()).toBeNull();
    expect(f.writes).toEqual([]);
    expect(f.state.currentLocalProjectDataFile).toBeNull();
    expect(f.page('Act 1').dirty).toBe(true);
  });

  it('keeps pages dirty when the write fails', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    f.state.currentLocalProjectDataFile = '/p/x.tolva';
    f.ops.setDirty(f.page('Act 1'));
    f.ports.writeTextFileAt = async () => {
      throw new Error('disk full');
    };
    await expect(f.life.saveProjectDataToLocalFile()).rejects.toThrow('disk full');
    expect(f.page('Act 1').dirty).toBe(true);
  });

  it('is downloaded and opened through a file input in a browser', async () => {
    const f = fixture({ desktop: false });
    await f.life.loadProject(storyRecord(), true);
    expect(await f.life.saveProjectDataToFile()).toBe('my_story.tolva');
    expect(f.dialog.saves).toBe(0);
    const g = fixture({ desktop: false });
    g.setBrowserFile({ name: 'my_story.tolva', text: f.downloads[0].text });
    expect(await g.life.loadDataFile()).toBe('my_story.tolva');
    expect(stored(g.life.getProject().data.files)).toEqual(stored(f.life.getProject().data.files));
    // no path to write back to: the quick save stays quiet
    expect(g.state.currentLocalProjectDataFile).toBeNull();
    expect(g.storage.get(RECENT_FILES_KEY)).toBeUndefined();
  });
});

describe('loading a project', () => {
  it('leaves the open project untouched when the file cannot be read or is no project', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    const before = f.life.getProject();
    f.disk.set('/bad.tolva', '{"projectName": "x"');
    f.disk.set('/nodata.tolva', '{"projectName": "x"}');
    f.disk.set('/noid.tolva', '{"data": {"files": [{"title": "t"}]}}');
    for (const path of ['/missing.tolva', '/bad.tolva', '/nodata.tolva', '/noid.tolva']) {
      await expect(f.life.loadDataFile(path)).rejects.toThrow();
    }
    expect(stored(f.life.getProject())).toEqual(stored(before));
    expect(f.state.currentLocalProjectDataFile).toBeNull();
  });

  it('leaves files and settings as they were when the settings cannot be applied', async () => {
    const f = fixture({ settingsFail: true });
    await f.life.loadProject(record([{ id: 'a', title: 'A', parentId: null }]));
    const before = f.life.getProject();
    await expect(f.life.loadProject(record([{ id: 'b', title: 'B', parentId: null }], {}, { bad: true }))).rejects.toThrow('bad settings');
    expect(stored(f.life.getProject())).toEqual(stored(before));
  });

  it('keeps the quick save out while a load runs', async () => {
    const f = fixture();
    let release!: () => void;
    f.prompts.applySettings.mockImplementationOnce(() => new Promise<void>((r) => (release = r)));
    const loading = f.life.loadProject(record([{ id: 'a', title: 'A', parentId: null }]));
    await f.flush();
    expect(f.life.canQuickSave()).toBe(false);
    release();
    await loading;
    expect(f.life.canQuickSave()).toBe(true);
  });

  it.each([
    ['without variables keeps the open ones', undefined, ['WritingStyle', 'NarrativePOV', 'NarrativeTense']],
    ['with an empty list empties them', [], []],
    ['with its own list takes it', [{ title: 'Mood', value: 'dark' }], ['Mood']],
  ])('a record %s', async (_name, variables, titles) => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    const next = record([{ id: 'a', title: 'A', parentId: null }], { variables: variables as never });
    if (variables === undefined) delete (next.data as Partial<ProjectRecord['data']>).variables;
    await f.life.loadProject(next);
    expect(f.state.variables.map((v) => v.title)).toEqual(titles);
  });

  it.each([
    ['no pages and no trash bin', [], ['Trash Bin'], null],
    ['only the trash bin', [{ id: TRASH_BIN_ID, title: 'Trash Bin', parentId: null, order: 99999, isTrashBin: true, isStatic: true }], ['Trash Bin'], 'Trash Bin'],
    ['pages without a trash bin', [{ id: 'b', title: 'B', parentId: null, order: 1 }, { id: 'a', title: 'A', parentId: null, order: 0 }], ['A', 'B', 'Trash Bin'], 'A'],
  ])('a record with %s', async (_name, files, roots, selected) => {
    const f = fixture();
    await f.life.loadProject(record(files as Partial<ProjectFile>[]));
    expect(f.state.files.map((p) => p.title)).toEqual(roots);
    expect(f.state.selectedFile?.title ?? null).toBe(selected);
    expect(f.history).toEqual(selected ? [{ kind: 'replace', fileId: f.state.selectedFile!.id }] : []);
  });

  it('takes identity, tag and type from the record, a sync override, and warns without user settings', async () => {
    const f = fixture();
    await f.life.loadProject(record([], { projectSettings: { syncToCloud: true } }, null), false, false);
    expect(f.state).toMatchObject({ projectId: 'proj-1', projectName: 'Novel', etag: 'e1', projectType: 'story', loadedUserSettings: false });
    expect(f.state.projectSettings).toEqual({ syncToCloud: false });
    expect(f.notes).toEqual(['User Settings load problem. Please restart the application.']);
    expect(f.prompts.restoreDefaultSettings).toHaveBeenCalled();
    expect(f.prompts.applySettings).not.toHaveBeenCalled();
  });

  it('purges old trash at load: 15 days ago goes, 13 days ago stays', async () => {
    const f = fixture();
    const now = Date.now();
    await f.life.loadProject(
      record([
        { id: 'old', title: 'Old', parentId: TRASH_BIN_ID, deletedAt: now - 15 * DAY },
        { id: 'young', title: 'Young', parentId: TRASH_BIN_ID, deletedAt: now - 13 * DAY },
        { id: TRASH_BIN_ID, title: 'Trash Bin', parentId: null, order: 0, isTrashBin: true, isStatic: true },
      ]),
    );
    expect(f.page('Trash Bin').children.map((p) => p.title)).toEqual(['Young']);
  });

  it('does not fail a load whose trash clean-up fails', async () => {
    const f = fixture();
    f.ports.cleanupOldDeletedFiles = async () => {
      throw new Error('backend down');
    };
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await f.life.loadProject(record([{ id: 'a', title: 'A', parentId: null }]));
    expect(f.state.projectId).toBe('proj-1');
    expect(error).toHaveBeenCalledWith('[FileStore] Trash clean-up failed:', expect.any(Error));
    error.mockRestore();
  });

  it('makes a story project with parent links everywhere, context types and the writing style', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true, null, false, true);
    expect(f.prompts.addContextType.mock.calls.map((c) => c[0])).toEqual(['Manuscript', 'Characters', 'Places', 'Notes', 'Research']);
    expect(f.state.variables.find((v) => v.title === 'WritingStyle')!.value).toBe('Terse.');
    f.ops.setParent(f.page('Chapter 1'), f.page('Act 2').id);
    expect(f.page('Act 2').children.map((p) => p.title)).toEqual(['Chapter 1']);
    expect(f.page('Act 1').children).toEqual([]);
  });
});

describe('loading a cloud project', () => {
  it('loads the backend record as a cloud project without a local file', async () => {
    const f = fixture();
    f.state.currentLocalProjectDataFile = '/p/old.tolva';
    const cloud = record([{ id: 'a', title: 'A', parentId: null }]);
    delete (cloud.data as Partial<ProjectRecord['data']>).projectSettings;
    f.ports.fetchCloudProject = async (id) => ({ ...cloud, projectId: id });
    await f.life.loadCloudProject('cloud-7');
    expect(f.state.projectId).toBe('cloud-7');
    expect(f.state.projectSettings).toEqual({ syncToCloud: true });
    expect(f.state.currentLocalProjectDataFile).toBeNull();
  });

  it('leaves the open project as it was when the fetch fails, and does nothing without a user', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    const before = stored(f.life.getProject());
    f.ports.fetchCloudProject = async () => {
      throw new Error('Response status: 500');
    };
    await expect(f.life.loadCloudProject('x')).rejects.toThrow('500');
    f.ports.signedIn = () => false;
    await f.life.loadCloudProject('x');
    expect(stored(f.life.getProject())).toEqual(before);
  });
});

describe('saving', () => {
  async function opened(options: { holdWrites?: boolean; form?: (value: unknown) => string } = {}) {
    const f = fixture();
    f.control.hold = false;
    const form = options.form ?? ((value: unknown) => JSON.stringify(value));
    f.disk.set('/p/a.tolva', form(record([{ id: 'a', title: 'A', parentId: null }, { id: 'b', title: 'B', parentId: null, order: 1 }])));
    await f.life.loadDataFile('/p/a.tolva');
    await f.life.saveProjectDataToLocalFile();
    expect(f.disk.get('/p/a.tolva')).toBe(serializeNodes(f.life.getProject()));
    f.writes.length = 0;
    f.control.hold = options.holdWrites ?? false;
    return f;
  }

  it('never opens a save dialog from the quick save; a project without a file waits', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    f.ops.setDirty(f.page('Act 1'));
    expect(await f.life.quickSaveLocalProject()).toBeNull();
    expect(f.dialog.saves).toBe(0);
    expect(f.writes).toEqual([]);
  });

  type Fixture = ReturnType<typeof fixture>;
  const edit = (title: string, change: (page: ProjectFile) => void) => (f: Fixture) => {
    const page = f.page(title);
    change(page);
    f.ops.setDirty(page);
  };
  // each step changes the opened project the way the writer does; the quick save then writes it
  const steps: [string, (f: Fixture) => unknown][] = [
    ['an edit of a page', edit('A', (page) => void (page.content = '<p>Ærø — “quoted” 𝄞 \\ </p>'))],
    ['a rename', edit('B', (page) => void (page.title = 'Bé "two"'))],
    ['an added page', (f) => f.ops.addFile('C', f.page('A'))],
    ['an added root page', (f) => f.ops.addFile('D')],
    ['a move under another page', (f) => f.ops.setParent(f.page('D'), 'b', 0)],
    ['a reorder of the roots', (f) => f.ops.setParent(f.page('Bé "two"'), null, 0)],
    ['a clone', (f) => f.ops.cloneFile(f.page('A'))],
    ['a label', (f) => f.ops.toggleFileLabel(f.page('C'), { label: 'Draft', color: 'red' })],
    ['page settings', (f) => f.ops.updateFileSettings(f.page('C'), { fontSize: 'large' })],
    ['a page moved to the trash', (f) => f.ops.removeFile(f.page('D').id)],
    ['a page restored', (f) => f.ops.restoreFile(f.page('D').id)],
    ['a page deleted for good', async (f) => {
      const id = f.page('C').id;
      f.ops.removeFile(id);
      await f.life.quickSaveLocalProject();
      await f.ops.permanentlyDeleteFile(id);
    }],
    ['the trash emptied', async (f) => {
      f.ops.removeFile(f.page('D').id);
      await f.life.quickSaveLocalProject();
      await f.ops.emptyTrash();
    }],
    ['a text longer than the room kept around the file', edit('A', (page) => void (page.content = '<p>ö</p>'.repeat(4000)))],
    ['a shorter text', edit('A', (page) => void (page.content = ''))],
    ['a variable and the project name', (f) => ((f.state.variables[0].value = 'x'), (f.state.projectName = 'Novel II'))],
  ];

  it.each<[string, (value: unknown) => string]>([
    ['a file in another form', (value) => JSON.stringify(value)],
    ['a file as the save writes it', (value) => serializeNodes(value)],
  ])('writes the bytes of serializeNodes of the record after every kind of change, one after another, from %s', async (_name, form) => {
    const f = await opened({ form });
    for (const [name, step] of steps) {
      await step(f);
      expect(await f.life.quickSaveLocalProject(), name).toBe('/p/a.tolva');
      expect(f.disk.get('/p/a.tolva'), name).toBe(serializeNodes(f.life.getProject()));
    }
  });

  it('writes on a quick save only when something changed since the last write', async () => {
    const f = await opened();
    expect(await f.life.quickSaveLocalProject()).toBeNull();
    expect(f.writes).toEqual([]);
    f.ops.setDirty(f.page('A'));
    expect(await f.life.quickSaveLocalProject()).toBe('/p/a.tolva');
    f.state.variables[0].value = 'changed';
    await f.life.quickSaveLocalProject();
    f.state.projectName = 'Renamed';
    await f.life.quickSaveLocalProject();
    expect(await f.life.quickSaveLocalProject()).toBeNull();
    expect(f.writes).toEqual(['/p/a.tolva', '/p/a.tolva', '/p/a.tolva']);
  });

  it.each([
    ['saving', (f: ReturnType<typeof fixture>) => f.life.setSaving(true)],
    ['creating a project', (f: ReturnType<typeof fixture>) => f.life.setCreatingNewProject(true)],
    ['exiting', (f: ReturnType<typeof fixture>) => void (f.state.exiting = true)],
    ['a cloud project', (f: ReturnType<typeof fixture>) => void (f.state.projectSettings.syncToCloud = true)],
  ])('skips the quick save while %s', async (_name, set) => {
    const f = await opened();
    f.ops.setDirty(f.page('A'));
    set(f);
    expect(await f.life.quickSaveLocalProject()).toBeNull();
    expect(f.writes).toEqual([]);
  });

  it('keeps a page dirty when it is edited while its save is in flight', async () => {
    const f = await opened({ holdWrites: true });
    const [a, b] = [f.page('A'), f.page('B')];
    f.ops.setDirty(a);
    f.ops.setDirty(b);
    const saving = f.life.saveProjectDataToLocalFile();
    await f.flush();
    a.content = '<p>typed during the save</p>';
    f.ops.setDirty(a);
    f.held[0].resolve();
    await saving;
    expect(a.dirty).toBe(true);
    expect(b.dirty).toBe(false);
  });

  it('runs one write at a time with at most one queued, in order', async () => {
    const f = await opened({ holdWrites: true });
    f.ops.setDirty(f.page('A'));
    const first = f.life.saveProjectDataToLocalFile();
    await f.flush();
    f.state.projectName = 'Second';
    const second = f.life.saveProjectDataToLocalFile();
    f.state.projectName = 'Third';
    const third = f.life.saveProjectDataToLocalFile();
    await f.flush();
    expect(f.writes).toHaveLength(1);
    f.held[0].resolve();
    await first;
    await f.flush();
    expect(f.writes).toHaveLength(2);
    f.held[1].resolve();
    await Promise.all([second, third]);
    expect(f.writes).toHaveLength(2);
    expect(JSON.parse(f.disk.get('/p/a.tolva')!).projectName).toBe('Third');
  });

  it('runs the queued write after a failed one, and keeps the pages dirty until it succeeds', async () => {
    const f = await opened({ holdWrites: true });
    f.ops.setDirty(f.page('A'));
    const first = f.life.saveProjectDataToLocalFile();
    await f.flush();
    const second = f.life.saveProjectDataToLocalFile();
    f.held[0].reject(new Error('disk full'));
    await expect(first).rejects.toThrow('disk full');
    expect(f.page('A').dirty).toBe(true);
    await f.flush();
    f.held[1].resolve();
    await expect(second).resolves.toBe('/p/a.tolva');
    expect(f.page('A').dirty).toBe(false);
  });

  it('does not write a queued save of the old project into its file after a switch', async () => {
    const f = await opened({ holdWrites: true });
    f.ops.setDirty(f.page('A'));
    const first = f.life.saveProjectDataToLocalFile();
    await f.flush();
    const queued = f.life.saveProjectDataToLocalFile();
    await f.life.loadProject(storyRecord(), true);
    f.held[0].resolve();
    await Promise.all([first, queued]);
    await f.flush();
    expect(f.writes).toHaveLength(1);
    expect(JSON.parse(f.disk.get('/p/a.tolva')!).projectName).toBe('Novel');
  });

  it('"Open Local Project" saves the open project before opening the chosen file', async () => {
    const f = await opened();
    f.ops.setDirty(f.page('A'));
    f.disk.set('/p/b.tolva', JSON.stringify({ ...record([]), projectName: 'Other', projectId: 'other' }));
    f.dialog.open = '/p/b.tolva';
    expect(await f.life.openLocalProject()).toBe('/p/b.tolva');
    expect(f.writes).toEqual(['/p/a.tolva']);
    expect(f.state.projectName).toBe('Other');
    expect(JSON.parse(f.storage.get(RECENT_FILES_KEY)!)).toEqual(['/p/b.tolva', '/p/a.tolva']);
  });
});

describe('recent files and the open page', () => {
  it('keeps at most ten recent paths, newest first, without duplicates', () => {
    const f = fixture();
    for (let i = 1; i <= 11; i++) f.life.addRecentProjectDataFile(`/p/${i}`);
    expect(f.state.recentProjectDataFiles).toHaveLength(10);
    expect(f.state.recentProjectDataFiles[0]).toBe('/p/11');
    expect(f.state.recentProjectDataFiles).not.toContain('/p/1');
    f.life.addRecentProjectDataFile('/p/5');
    expect(f.state.recentProjectDataFiles.slice(0, 2)).toEqual(['/p/5', '/p/11']);
    expect(f.state.recentProjectDataFiles.filter((p) => p === '/p/5')).toHaveLength(1);
    f.life.removeRecentProjectDataFile('/p/11');
    expect(JSON.parse(f.storage.get(RECENT_FILES_KEY)!)).toEqual(f.state.recentProjectDataFiles);
  });

  it('reads the recent list from local storage and keeps it on a broken entry', () => {
    const f = fixture();
    f.storage.set(RECENT_FILES_KEY, '["/a","/b"]');
    f.life.loadLocalSettings();
    expect(f.state.recentProjectDataFiles).toEqual(['/a', '/b']);
    f.storage.set(RECENT_FILES_KEY, '{broken');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    f.life.loadLocalSettings();
    expect(f.state.recentProjectDataFiles).toEqual(['/a', '/b']);
    expect(error).toHaveBeenCalledWith('Failed to load previous state', expect.any(Error));
    error.mockRestore();
  });

  it('pushes a history entry only for a newly selected page, never from the history', async () => {
    const f = fixture();
    await f.life.loadProject(storyRecord(), true);
    f.history.length = 0;
    f.life.selectFile(f.page('Act 1'));
    f.life.selectFile(f.page('Act 1'));
    f.life.selectFileFromHistory(f.page('Act 2').id);
    expect(f.history).toEqual([{ kind: 'push', fileId: f.page('Act 1').id }]);
    expect(f.state.selectedFile).toBe(f.page('Act 2'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    f.life.selectFileFromHistory('gone');
    expect(warn).toHaveBeenCalledWith('File not found in history:', 'gone');
    warn.mockRestore();
  });
});

describe('the project open when the page ends', () => {
  // a page loaded again starts with an empty store over the same local storage and disk
  function reloadedPage(before: ReturnType<typeof fixture>) {
    const after = fixture();
    for (const [key, value] of before.storage) after.storage.set(key, value);
    for (const [path, text] of before.disk) after.disk.set(path, text);
    return after;
  }

  it('is reopened as it was: a local file, a project saved for the first time, a cloud project', async () => {
    const opened = fixture();
    opened.disk.set('/p/a.tolva', JSON.stringify(storyRecord()));
    await opened.life.loadDataFile('/p/a.tolva');

    const saved = fixture();
    saved.dialog.save = '/p/new.tolva';
    await saved.life.loadProject(storyRecord(), true);
    await saved.life.saveProjectDataToFile();

    const cloud = fixture();
    cloud.ports.fetchCloudProject = async (id) => ({ ...record([{ id: 'a', title: 'A', parentId: null }]), projectId: id });
    await cloud.life.loadCloudProject('cloud-7');

    for (const [before, expected] of [
      [opened, '/p/a.tolva'],
      [saved, '/p/new.tolva'],
    ] as const) {
      const after = reloadedPage(before);
      expect(await after.life.reopenRememberedProject()).toBe(true);
      expect(after.state.currentLocalProjectDataFile).toBe(expected);
      expect(after.state.projectName).toBe(before.state.projectName);
    }
    const afterCloud = reloadedPage(cloud);
    afterCloud.ports.fetchCloudProject = cloud.ports.fetchCloudProject;
    expect(await afterCloud.life.reopenRememberedProject()).toBe(true);
    expect(afterCloud.state.projectId).toBe('cloud-7');
  });

  it('is nothing for a new project not saved yet, and nothing on a first start', async () => {
    const f = fixture();
    f.disk.set('/p/a.tolva', JSON.stringify(storyRecord()));
    await f.life.loadDataFile('/p/a.tolva');
    await f.life.loadProject(storyRecord(), true);
    const after = reloadedPage(f);
    expect(await after.life.reopenRememberedProject()).toBe(false);
    expect(after.state.projectName).toBeNull();
    expect(await fixture().life.reopenRememberedProject()).toBe(false);
  });
});
