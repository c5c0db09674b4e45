// @vitest-environment jsdom
// The store "files" on the project hub: the composed store and the real hub client against the
// backend stand-in, while "another device" saves pages through the backend's REST API.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { TestBackend } from '../../../stand-ins/backend/testBackend';
import type { TestUser } from '../../../stand-ins/lib/identityClient';
import type { ProjectFile } from '../../lib/types';

const hooks = vi.hoisted(() => ({ user: null as { uid: string; getIdToken(): Promise<string> } | null }));

vi.mock('../../services/identity', () => ({
  identityAuth: () => ({ currentUser: hooks.user }),
  waitForCurrentUser: async () => hooks.user,
}));

type Store = ReturnType<typeof import('../files').useFilesStore>;
type Hub = typeof import('../../services/projectHub').signalRService;

let t: TestBackend;
let owner: TestUser;
let useFilesStore: typeof import('../files').useFilesStore;
let hub: Hub;
let notify: MockInstance;
let log: MockInstance;
let spies: MockInstance[] = [];

interface Notice {
  message: string;
  type?: string;
  color?: string;
  timeout?: number;
  actions?: { label: string; handler?: () => void }[];
}

// a fresh copy each time: a load links the records into its tree
const pages = () => [
  { id: 'page-a', title: 'Alpha', content: '<p>alpha</p>', order: 0, parentId: null },
  { id: 'page-b', title: 'Beta', content: '<p>beta</p>', order: 1, parentId: null },
  { id: 'page-c', title: 'Gamma', content: '<p>gamma</p>', order: 0, parentId: 'page-b' },
];

beforeAll(async () => {
  const { startTestBackend } = await import('../../../stand-ins/backend/testBackend');
  t = await startTestBackend();
  owner = await t.emailUser();
  vi.stubEnv('TOLVANE_BACKEND_BASE_URL', t.backend.url);
  const { Notify } = await import('quasar');
  const recorder = { create: (_options: unknown) => () => {} };
  notify = vi.spyOn(recorder, 'create');
  (Notify as unknown as typeof recorder).create = recorder.create;
  ({ useFilesStore } = await import('../files'));
  hub = (await import('../../services/projectHub')).signalRService;
}, 90_000);

afterAll(async () => {
  await hub?.disconnect();
  vi.unstubAllEnvs();
  await t?.stop();
});

beforeEach(() => {
  setActivePinia(createPinia());
  hooks.user = { uid: owner.uid, getIdToken: async () => owner.idToken };
  notify.mockClear();
  spies = (['log', 'info', 'warn', 'error'] as const).map((kind) => vi.spyOn(console, kind).mockImplementation(() => {}));
  log = spies[0];
});

afterEach(() => {
  for (const spy of spies) spy.mockRestore();
});

let projectCount = 0;

/** Puts a cloud project with the three pages at the backend, as another device made it. */
async function cloudProject(): Promise<string> {
  const projectId = `hub-project-${++projectCount}`;
  const answer = await t.api.post(
    'Project/Projects',
    { projectName: projectId, projectId, data: { projectId, projectName: projectId, projectSettings: { syncToCloud: true }, files: pages() }, userSettings: {} },
    { headers: t.headers(owner) },
  );
  expect(answer.status).toBe(200);
  return projectId;
}

/** Another device saves a page with new text; the backend tells the project's group. */
async function otherDeviceSaves(projectId: string, id: string, content: string): Promise<void> {
  const stored = (await t.api.get(`Project/Projects/${projectId}/Files/${id}`, { headers: t.headers(owner) })).data as ProjectFile;
  const answer = await t.api.post(
    `Project/Projects/${projectId}/Files`,
    [{ id, requestType: 'Upsert', file: { ...stored, content, title: `${stored.title} (edited)` } }],
    { headers: t.headers(owner) },
  );
  expect(answer.status).toBe(200);
}

const logged = (text: string) => log.mock.calls.some((call) => call[0] === text);
const loggedWith = (text: string, value: unknown) => log.mock.calls.some((call) => call[0] === text && call[1] === value);
const groupsOfOwner = () => t.backend.hub.describe().filter((c) => c.open && c.uid === owner.uid).map((c) => c.groups);

async function openCloudProject(files: Store, projectId: string): Promise<void> {
  await files.loadCloudProject(projectId);
  await vi.waitFor(() => expect(loggedWith('[FileStore] Connected to SignalR for project:', projectId)).toBe(true));
}

const page = (files: Store, id: string) => files.getFile(id)!;
const notices = () => notify.mock.calls.map((c) => c[0] as Notice);

describe('store "files" on the project hub', () => {
  it('connects nobody without a user or without a project', async () => {
    const files = useFilesStore();
    const connect = vi.spyOn(hub, 'connect');
    try {
      await files.connectToSignalR();
      expect(vi.mocked(console.warn).mock.calls.map((c) => c[0])).toContain('[FileStore] Cannot connect to SignalR - no projectId');

      // a guest opening a cloud project
      hooks.user = null;
      await files.loadProject({
        projectName: 'Guest cloud',
        projectId: 'guest-cloud',
        data: { projectId: 'guest-cloud', projectSettings: { syncToCloud: true }, files: pages() },
        userSettings: {},
      } as never);
      await vi.waitFor(() => expect(logged('[FileStore] Guest mode - skipping SignalR connection')).toBe(true));
      expect(connect).not.toHaveBeenCalled();
      expect(files.fileChangedHandler).toBeNull();
    } finally {
      connect.mockRestore();
    }
  });

  it('keeps the project open when the hub refuses the connection', async () => {
    await hub.disconnect();
    const projectId = await cloudProject();
    const files = useFilesStore();
    // the project read takes the real token; the hub gets one it refuses
    hooks.user!.getIdToken = vi.fn(async () => 'not-a-token').mockResolvedValueOnce(owner.idToken);
    await files.loadCloudProject(projectId);
    await vi.waitFor(() => expect(vi.mocked(console.error).mock.calls.map((c) => c[0])).toContain('[FileStore] Failed to connect to SignalR:'));
    expect(files.projectId).toBe(projectId);
    expect(page(files, 'page-b').title).toBe('Beta');
    expect(files.fileChangedHandler).toBeNull();
    expect(hub.connected).toBe(false);
  });

  it('re-reads clean pages another device saved; the open page with unsaved changes stays as it is', async () => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    expect(groupsOfOwner()).toContainEqual([projectId]);
    expect(files.selectedFile?.id).toBe('page-a');

    // a clean page that is not open, and the open clean page
    await otherDeviceSaves(projectId, 'page-c', '<p>gamma, again</p>');
    await otherDeviceSaves(projectId, 'page-a', '<p>alpha, again</p>');
    await vi.waitFor(() => expect(page(files, 'page-c').content).toBe('<p>gamma, again</p>'));
    await vi.waitFor(() => expect(page(files, 'page-a').content).toBe('<p>alpha, again</p>'));
    expect(page(files, 'page-c').title).toBe('Gamma (edited)');
    expect(page(files, 'page-c').dirty).toBeFalsy();

    // the open page with unsaved changes
    page(files, 'page-a').content = '<p>typed here</p>';
    files.setDirty(page(files, 'page-a'));
    await otherDeviceSaves(projectId, 'page-a', '<p>typed there</p>');
    await vi.waitFor(() => expect(log.mock.calls.filter((c) => c[0] === '[FileStore] Auto-refreshed file:' && c[1] === 'page-a')).toHaveLength(2));
    expect(page(files, 'page-a').content).toBe('<p>typed here</p>');
    expect(page(files, 'page-a').dirty).toBe(true);
    expect(notices()).toEqual([]);
  });

  it('offers a refresh for a page with unsaved changes that is not open; the refresh takes the server\'s copy', async () => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    const beta = page(files, 'page-b');
    beta.content = '<p>my beta</p>';
    files.setDirty(beta);

    await otherDeviceSaves(projectId, 'page-b', '<p>their beta</p>');
    await vi.waitFor(() => expect(notices()).toHaveLength(1));
    const [notice] = notices();
    expect(notice).toMatchObject({ type: 'info', message: '"Beta" was updated on the server. Click to refresh.', timeout: 10000, position: 'top' });
    expect(notice.actions!.map((a) => a.label)).toEqual(['Refresh', 'Dismiss']);
    expect(beta.content).toBe('<p>my beta</p>');

    notice.actions![0].handler!();
    await vi.waitFor(() => expect(beta.content).toBe('<p>their beta</p>'));
    expect(beta.title).toBe('Beta (edited)');
    expect(beta.dirty).toBe(false);
  });

  it('takes its own save coming back as no news, also when the writer typed on while it ran', async () => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    const beta = page(files, 'page-b');
    beta.content = '<p>my beta</p>';
    files.setDirty(beta);

    // the save is held at the backend while the writer types on: the page stays dirty after it
    const saves = () => t.backend.control.log.filter((r) => r.path === `Project/Projects/${projectId}/Files` && r.method === 'POST').length;
    const before = saves();
    t.backend.control.script(`Project/Projects/${projectId}/Files`, [{ delayMs: 400 }]);
    const saving = files.syncProjectToCloud(true);
    await vi.waitFor(() => expect(saves()).toBe(before + 1));
    beta.content = '<p>my beta, more</p>';
    files.setDirty(beta);
    await saving;
    await vi.waitFor(() => expect(loggedWith('[FileStore] Own save came back:', 'page-b')).toBe(true));
    // (stores of earlier cases still listen on the one hub connection: only Beta's notices count)
    const aboutBeta = () => notices().filter((n) => n.message.includes('"Beta"'));
    expect(aboutBeta()).toEqual([]);
    expect(beta.content).toBe('<p>my beta, more</p>');
    expect(beta.dirty).toBe(true);

    // a change from elsewhere after it is still offered
    await otherDeviceSaves(projectId, 'page-b', '<p>their beta</p>');
    await vi.waitFor(() => expect(aboutBeta().map((n) => n.message)).toEqual(['"Beta" was updated on the server. Click to refresh.']));
  });

  it('skips pages it does not have and takes deleted pages out of the tree', async () => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    const titles = () => files.queryFiles(() => true, files.files, true).map((p) => (p as ProjectFile).title);
    const before = titles();
    const delivered = t.backend.hub.sendProjectMessage(owner.uid, projectId, {
      type: 'FileChanged',
      payload: { updatedFiles: ['nowhere', 'page-b'], deletedFiles: ['page-c'] },
    });
    expect(delivered).toBeGreaterThanOrEqual(1);
    // (stores of earlier cases hear the message too and log it: this store's tree is what counts)
    await vi.waitFor(() => expect(titles()).toEqual(before.filter((title) => title !== 'Gamma')));
    expect(loggedWith('[FileStore] File deleted on server:', 'page-c')).toBe(true);
    expect(loggedWith('[FileStore] File not found locally:', 'nowhere')).toBe(true);
    // the page after the missing one was still handled
    await vi.waitFor(() => expect(loggedWith('[FileStore] Auto-refreshed file:', 'page-b')).toBe(true));
  });

  it('opening a second cloud project leaves the first group and joins the second on the same connection', async () => {
    const first = await cloudProject();
    const second = await cloudProject();
    // stores of earlier cases left their groups joined: start on a fresh connection
    await hub.disconnect();
    const files = useFilesStore();
    await openCloudProject(files, first);
    const connection = hub.connection;
    const handler = files.fileChangedHandler;
    await openCloudProject(files, second);
    await vi.waitFor(() => expect(loggedWith('[FileStore] Disconnected from SignalR for project:', first)).toBe(true));
    expect(hub.connection).toBe(connection);
    expect(hub.currentProjectId).toBe(second);
    const mine = t.backend.hub.describe().find((c) => c.connectionId === connection?.connectionId);
    expect(mine?.groups).toEqual([second]);
    // this store listens once, with the new handler (stores of earlier cases still listen beside it)
    const listening = hub.messageHandlers.get('FileChanged') ?? [];
    expect(files.fileChangedHandler).not.toBe(handler);
    expect(listening).not.toContain(handler);
    expect(listening.filter((h) => h === files.fileChangedHandler)).toHaveLength(1);

    // a page save in the first project reaches nobody here
    await otherDeviceSaves(first, 'page-b', '<p>first project only</p>');
    await otherDeviceSaves(second, 'page-c', '<p>second project</p>');
    await vi.waitFor(() => expect(page(files, 'page-c').content).toBe('<p>second project</p>'));
    expect(page(files, 'page-b').content).toBe('<p>beta</p>');
  });

  it.each([
    ['the open page', 'page-b', 'page-b'],
    ['the parent of the open page', 'page-c', 'page-b'],
  ])('closes the open page when another device deletes %s, and keeps its unsaved text as a new page', async (_name, openId, deletedId) => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    const open = page(files, openId);
    files.selectFile(open);
    open.content = '<p>typed here</p>';
    files.setDirty(open);
    await t.api.post(`Project/Projects/${projectId}/Files`, [{ id: deletedId, requestType: 'Delete' }], { headers: t.headers(owner) });
    await vi.waitFor(() => expect(loggedWith('[FileStore] File deleted on server:', deletedId)).toBe(true));
    expect(files.selectedFile).toBeNull();
    expect(files.getFile(openId)).toBeFalsy();
    expect(files.getFile(deletedId)).toBeFalsy();
    const copy = files.queryFiles((p) => (p as ProjectFile).title === `${open.title} (my version)`, files.files, true) as ProjectFile[];
    expect(copy.map((p) => [p.content, p.dirty])).toEqual([['<p>typed here</p>', true]]);
  });

  it('a failed refresh tells the writer', async () => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    t.backend.control.script(`Project/Projects/${projectId}/Files/page-b`, [{ status: 500, body: 'down' }]);
    await files.refreshFileFromCloud('page-b');
    await vi.waitFor(() => expect(notices().map((n) => n.message)).toContain('Failed to refresh file from server'));
    expect(page(files, 'page-b').content).toBe('<p>beta</p>');
  });
});

/** Holds the answers of the page reads that `matches` picks until released (the request itself goes out). */
function holdPageReads(matches: (url: string) => boolean) {
  const realFetch = globalThis.fetch;
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  let read!: () => void;
  const answerRead = new Promise<void>((resolve) => (read = resolve));
  let held = 0;
  const spy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const answer = await realFetch(input, init);
    const url = String(input instanceof Request ? input.url : input);
    if ((init?.method ?? 'GET') === 'GET' && matches(url) && held === 0) {
      held++;
      await gate;
      const text = answer.text.bind(answer);
      answer.text = async () => {
        const body = await text();
        read();
        return body;
      };
    }
    return answer;
  });
  return {
    held: () => held,
    /** Lets the held answer through and waits until the page store has dealt with it. */
    async release() {
      release();
      await answerRead;
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
    restore: () => spy.mockRestore(),
  };
}

describe('a re-read that answers after a save', () => {
  it('does not put the older text and tag back; the next save goes through', async () => {
    const projectId = await cloudProject();
    const files = useFilesStore();
    await openCloudProject(files, projectId);
    const beta = page(files, 'page-b');

    // opening the page starts a re-read whose answer comes late
    const reads = holdPageReads((url) => url.endsWith(`/Files/page-b`));
    let savedTag: string | undefined;
    try {
      files.selectFile(beta);
      await vi.waitFor(() => expect(reads.held()).toBe(1));

      // the other device saves; the hub's re-read brings its text
      await otherDeviceSaves(projectId, 'page-b', '<p>their beta</p>');
      await vi.waitFor(() => expect(beta.content).toBe('<p>their beta</p>'));

      // the writer types on top of it and the tick saves
      beta.content = '<p>their beta, and mine</p>';
      files.setDirty(beta);
      await files.syncProjectToCloud(false);
      expect(beta.dirty).toBe(false);
      savedTag = beta.etag;
      await reads.release();
    } finally {
      reads.restore();
    }
    expect(beta.content).toBe('<p>their beta, and mine</p>');
    expect(beta.etag).toBe(savedTag);

    beta.content = '<p>their beta, and more of mine</p>';
    files.setDirty(beta);
    await files.syncProjectToCloud(false);
    expect(beta.dirty).toBe(false);
    const stored = (await t.api.get(`Project/Projects/${projectId}/Files/page-b`, { headers: t.headers(owner) })).data as ProjectFile;
    expect(stored.content).toBe('<p>their beta, and more of mine</p>');
  });
});
