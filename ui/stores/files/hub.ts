// The store "files" on the real-time project hub: join the open cloud project's group, leave it on
// a switch, and re-read the pages that another copy of the application saved.
import type { ProjectFile } from '../../lib/types';
import { apiGetProjectFile, showNotification, type SignedInUser } from '../../services/backend';
import { identityAuth } from '../../services/identity';
import { signalRService, type ProjectHubService, type ProjectMessageHandler } from '../../services/projectHub';
import type { FilesState } from './state';
import { takeCloudCopy } from './cloud';
import { saveSettled } from './changes';

export const FILE_CHANGED = 'FileChanged';
const REFRESH_NOTICE_MS = 10_000;

export interface FileChangedPayload {
  updatedFiles?: string[];
  deletedFiles?: string[];
}

export interface HubNotice {
  type?: 'info';
  color?: 'negative';
  message: string;
  position: 'top';
  timeout?: number;
  actions?: { label: string; color?: string; handler?: () => void }[];
}

export interface HubPorts {
  hub: Pick<ProjectHubService, 'connect' | 'joinProject' | 'leaveProject' | 'onMessage' | 'offMessage'>;
  currentUser(): SignedInUser | null;
  getFile(id: string): ProjectFile | null | undefined;
  /** Takes the server's copy of a clean page whose place in the tree did not change. */
  loadFileFromCloud(fileId: string): Promise<unknown>;
  /** Takes pages deleted on the server out of the tree, keeping their unsaved text as new pages. */
  takeServerDeletions(ids: string[]): void;
  getProjectFile(user: SignedInUser, projectId: string, fileId: string): Promise<ProjectFile>;
  notify(notice: HubNotice): void;
}

export function createProjectHubActions(state: FilesState, ports: HubPorts) {
  async function connectToSignalR(): Promise<void> {
    const user = ports.currentUser();
    if (!user) {
      console.log('[FileStore] Guest mode - skipping SignalR connection');
      return;
    }
    const projectId = state.projectId;
    if (!projectId) {
      console.warn('[FileStore] Cannot connect to SignalR - no projectId');
      return;
    }
    try {
      await ports.hub.connect(user);
      await ports.hub.joinProject(projectId);
      const handler: ProjectMessageHandler = (payload, timestamp) =>
        handleFileChangedMessage(payload as FileChangedPayload | null | undefined, timestamp);
      state.fileChangedHandler = handler;
      ports.hub.onMessage(FILE_CHANGED, handler);
      console.log('[FileStore] Connected to SignalR for project:', projectId);
    } catch (error) {
      // the project works without the hub
      console.error('[FileStore] Failed to connect to SignalR:', error);
    }
  }

  async function disconnectFromSignalR(projectId: string | null = null): Promise<void> {
    const id = projectId ?? state.projectId;
    if (!id) return;
    try {
      await ports.hub.leaveProject(id);
      if (state.fileChangedHandler) {
        ports.hub.offMessage(FILE_CHANGED, state.fileChangedHandler as ProjectMessageHandler);
        state.fileChangedHandler = null;
      }
      console.log('[FileStore] Disconnected from SignalR for project:', id);
    } catch (error) {
      console.error('[FileStore] Error disconnecting from SignalR:', error);
    }
  }

  async function handleFileChangedMessage(payload: FileChangedPayload | null | undefined, _timestamp?: unknown): Promise<void> {
    console.log('[FileStore] Received FileChanged message:', payload);
    if (!payload) return;
    if (Array.isArray(payload.updatedFiles)) {
      for (const id of payload.updatedFiles) {
        const page = ports.getFile(id);
        if (!page) {
          console.log('[FileStore] File not found locally:', id);
          continue;
        }
        if (page.dirty && state.selectedFile?.id !== id) {
          // the hub also tells this copy of its own saves, often before the save's answer
          await saveSettled(page);
          if (page.dirty && (await serverHoldsThisCopysSave(page))) {
            console.log('[FileStore] Own save came back:', id);
            continue;
          }
        }
        if (page.dirty && state.selectedFile?.id !== id) {
          ports.notify({
            type: 'info',
            message: `"${page.title}" was updated on the server. Click to refresh.`,
            position: 'top',
            timeout: REFRESH_NOTICE_MS,
            actions: [
              { label: 'Refresh', color: 'white', handler: () => void refreshFileFromCloud(id) },
              { label: 'Dismiss', color: 'white' },
            ],
          });
          continue;
        }
        await ports.loadFileFromCloud(id);
        console.log('[FileStore] Auto-refreshed file:', id);
      }
    }
    if (Array.isArray(payload.deletedFiles)) {
      const ids = payload.deletedFiles.filter((id): id is string => typeof id === 'string');
      for (const id of ids) console.log('[FileStore] File deleted on server:', id);
      // left in the tree, a later save of the page would bring it back at the backend
      ports.takeServerDeletions(ids);
    }
  }

  /** The server's copy carries the tag this copy's last save was given: nothing new to take. */
  async function serverHoldsThisCopysSave(page: ProjectFile): Promise<boolean> {
    const user = ports.currentUser();
    const projectId = state.projectId;
    if (!user || !projectId || !page.etag) return false;
    try {
      const server = await ports.getProjectFile(user, projectId, page.id);
      return (server?.etag ?? null) === page.etag;
    } catch {
      return false;
    }
  }

  async function refreshFileFromCloud(fileId: string): Promise<void> {
    const user = ports.currentUser();
    const projectId = state.projectId;
    if (!user || !projectId) return;
    try {
      const fetched = await ports.getProjectFile(user, projectId, fileId);
      const page = ports.getFile(fileId);
      if (!fetched || !page) return;
      takeCloudCopy(page, fetched);
      page.dirty = false;
      console.log('[FileStore] Refreshed file from cloud:', fileId);
    } catch (error) {
      console.error('[FileStore] Failed to refresh file from cloud:', error);
      ports.notify({ color: 'negative', message: 'Failed to refresh file from server', position: 'top' });
    }
  }

  return { connectToSignalR, disconnectFromSignalR, handleFileChangedMessage, refreshFileFromCloud };
}

/** The page's hub service, the signed-in user, the backend and the notifications. */
export function hubPorts(reads: Pick<HubPorts, 'getFile' | 'loadFileFromCloud' | 'takeServerDeletions'>): HubPorts {
  return {
    hub: signalRService,
    currentUser: () => identityAuth()?.currentUser ?? null,
    getProjectFile: (user, projectId, fileId) => apiGetProjectFile(user, projectId, fileId),
    notify: (notice) => showNotification(notice),
    ...reads,
  };
}
