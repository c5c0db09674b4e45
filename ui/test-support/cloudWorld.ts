// The composed store "files" with the real backend client against the backend stand-in, for the
// store tests of the cloud paths. The test file mocks the identity module with `signedIn` (see
// `identityMock`), so that the store acts for the stand-in's user.
import { expect, vi, type MockInstance } from 'vitest';
import type { TestBackend } from '../../stand-ins/backend/testBackend';
import type { TestUser } from '../../stand-ins/lib/identityClient';
import type { ProjectFile } from '../lib/types';

export interface SignedInHook {
  user: { uid: string; getIdToken(): Promise<string> } | null;
}

export interface Notice {
  message: string;
  type?: string;
  color?: string;
  caption?: string;
  timeout?: number;
  actions?: { label: string; handler?: () => void }[];
}

export interface CloudWorld {
  t: TestBackend;
  owner: TestUser;
  useFilesStore: typeof import('../stores/files').useFilesStore;
  notices(): Notice[];
  clearNotices(): void;
  /** Signs the store in as the stand-in's user. */
  signIn(hook: SignedInHook): void;
  /** Puts a cloud project with these pages at the backend, as another device made it. */
  cloudProject(pages: Partial<ProjectFile>[]): Promise<string>;
  /** The backend's copy of a page, or null when it has none. */
  storedPage(projectId: string, id: string): Promise<ProjectFile | null>;
  storedPages(projectId: string): Promise<ProjectFile[]>;
  stop(): Promise<void>;
}

let projectCount = 0;

export async function startCloudWorld(): Promise<CloudWorld> {
  const { startTestBackend } = await import('../../stand-ins/backend/testBackend');
  const t = await startTestBackend();
  const owner = await t.emailUser();
  vi.stubEnv('TOLVANE_BACKEND_BASE_URL', t.backend.url);
  // the services read the backend's address when first loaded: load them afresh, with the
  // notifier and the stores' ports on the fresh modules (the test file's mocks still apply)
  vi.resetModules();
  const { Notify, Dialog } = await import('quasar');
  (await import('../services/notifier')).installNotifier({ Notify, Dialog });
  (await import('../boot/composition')).installStorePorts();
  const recorder = { create: (_options: unknown) => () => {} };
  const notify: MockInstance = vi.spyOn(recorder, 'create');
  (Notify as unknown as typeof recorder).create = recorder.create;
  const { useFilesStore } = await import('../stores/files');
  const hub = (await import('../services/projectHub')).signalRService;
  const headers = () => ({ headers: t.headers(owner) });
  return {
    t,
    owner,
    useFilesStore,
    notices: () => notify.mock.calls.map((c) => c[0] as Notice),
    clearNotices: () => notify.mockClear(),
    signIn(hook) {
      hook.user = { uid: owner.uid, getIdToken: async () => owner.idToken };
    },
    async cloudProject(pages) {
      const projectId = `world-project-${++projectCount}-${Date.now()}`;
      const answer = await t.api.post(
        'Project/Projects',
        { projectName: projectId, projectId, data: { projectId, projectName: projectId, projectSettings: { syncToCloud: true }, files: pages, variables: [] }, userSettings: {} },
        headers(),
      );
      expect(answer.status).toBe(200);
      return projectId;
    },
    async storedPage(projectId, id) {
      const answer = await t.api.get(`Project/Projects/${projectId}/Files/${id}`, headers());
      return answer.status === 200 ? (answer.data as ProjectFile) : null;
    },
    async storedPages(projectId) {
      const answer = await t.api.get(`Project/Projects/${projectId}`, headers());
      expect(answer.status).toBe(200);
      return (answer.data as { data: { files: ProjectFile[] } }).data.files;
    },
    async stop() {
      await hub.disconnect();
      vi.unstubAllEnvs();
      await t.stop();
    },
  };
}
