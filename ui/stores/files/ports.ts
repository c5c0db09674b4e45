// What the lifecycle and tree operations of the store "files" reach outside the store: the shell,
// the browser, the backend, the notifications and the other stores. Looked up when used, so the
// stores can be made in any order.
import type { PartialUserProjectSettings, ProjectFile } from '../../lib/types';
import {
  downloadBlob,
  pickBrowserFile,
  pickOpenPath,
  pickSavePath,
  readTextFileAt,
  runsInDesktopApp,
  writeTextFileAt,
} from '../../services/shell';
import { apiGetProject, apiSaveProjectFiles, showNotification, type FileSaveRequest } from '../../services/backend';
import { identityAuth } from '../../services/identity';
import { usePromptsStore } from '../prompts';
import { useEditorStore } from '../editor';
import { getActivePinia } from 'pinia';
import type { FilesState } from './state';
import type { LifecyclePorts } from './lifecycle';
import type { NotifyKind, TreeOperationPorts } from './operations';

export function notifyTop(kind: NotifyKind, message: string): void {
  showNotification({ color: kind, message, position: 'top' });
}

const currentUser = () => identityAuth()?.currentUser ?? null;

/**
 * Groups of the store made beside the lifecycle and the tree operations (cloud synchronisation,
 * the project hub, pack import). They are set once the store has made them; until then, and
 * where a group is absent, the fallbacks below serve.
 */
export interface StoreLinks {
  saveProjectFiles?(requests: FileSaveRequest[]): Promise<unknown>;
  setBrowserWindowLeaveDialogIfNotSet?(): void;
  computeHashes?(): void;
  loadFileFromCloud?(fileId: string): Promise<unknown>;
  syncProjectToCloud?(force: boolean): Promise<unknown>;
  connectToSignalR?(projectId: string): unknown;
  disconnectFromSignalR?(projectId: string): unknown;
  importPacksForNewProject?(packIds: number[]): Promise<unknown>;
}

/** Page saves of a cloud project; a local project only changes its tree. */
async function saveProjectFiles(
  state: FilesState,
  getFile: (id: string) => ProjectFile | null | undefined,
  requests: FileSaveRequest[],
) {
  const user = currentUser();
  if (!user || !state.projectId || !state.projectSettings.syncToCloud) return undefined;
  const etags = await apiSaveProjectFiles(user, state.projectId, requests);
  for (const { id, etag } of etags) {
    const page = getFile(id);
    if (page) page.etag = etag;
  }
  return etags;
}

export function treeOperationPorts(
  state: FilesState,
  getFile: (id: string) => ProjectFile | null | undefined,
  links: StoreLinks = {},
): TreeOperationPorts {
  return {
    notify: notifyTop,
    saveProjectFiles: (requests) =>
      links.saveProjectFiles ? links.saveProjectFiles(requests) : saveProjectFiles(state, getFile, requests),
    defaultFileTemplate: () => usePromptsStore().defaultFileTemplate,
    armLeaveGuard: () => links.setBrowserWindowLeaveDialogIfNotSet?.(),
    now: () => Date.now(),
  };
}

type Reads = Pick<LifecyclePorts, 'cleanupOldDeletedFiles' | 'ensureTrashBinExists' | 'initialiseParents' | 'getDirtyFiles' | 'getFile'>;

export function lifecyclePorts(reads: Reads, links: StoreLinks = {}): LifecyclePorts {
  return {
    ...reads,
    hub: {
      connect: (projectId) => links.connectToSignalR?.(projectId),
      disconnect: (projectId) => links.disconnectFromSignalR?.(projectId),
    },
    importPacks: async (packIds) => links.importPacksForNewProject?.(packIds),
    computeHashes: () => links.computeHashes?.(),
    loadFileFromCloud: async (fileId) => links.loadFileFromCloud?.(fileId),
    syncProjectToCloud: async (force) => links.syncProjectToCloud?.(force),
    prompts: {
      restoreDefaultSettings: () => usePromptsStore().restoreDefaultSettings(),
      applySettings: (blob) => usePromptsStore().applySettings(blob as unknown as PartialUserProjectSettings),
      getUserProjectSettings: (withoutEtag) => usePromptsStore().getUserProjectSettings(withoutEtag),
      addContextType: (label, color) => {
        usePromptsStore().addContextType(label, color);
      },
    },
    notify: notifyTop,
    desktop: runsInDesktopApp,
    pickOpenPath,
    pickSavePath,
    readTextFileAt: (path) => readTextFileAt(path),
    writeTextFileAt: (path, text) => writeTextFileAt(path, text),
    downloadText: (text, fileName, type) => downloadBlob(text, fileName, type),
    async pickTextFile(accept) {
      const file = await pickBrowserFile(accept);
      return file ? { name: file.name, text: await file.text() } : null;
    },
    storage: {
      get: (key) => window.localStorage.getItem(key),
      set: (key, value) => window.localStorage.setItem(key, value),
    },
    history: {
      // the URL stays as it is: the router keeps its place in the hash
      replace: (entry) => window.history.replaceState(entry, ''),
      push: (entry) => window.history.pushState(entry, ''),
    },
    signedIn: () => currentUser() !== null,
    fetchCloudProject: (projectId) => apiGetProject(currentUser(), projectId),
    editor: {
      selectTitle() {
        const ref = useEditorStore().titleRef as { value?: HTMLInputElement | null } | HTMLInputElement | null;
        const input = ref && 'value' in ref && typeof ref.value === 'object' ? ref.value : (ref as HTMLInputElement | null);
        input?.select?.();
      },
      clearAutoComplete() {
        const editor = useEditorStore();
        if (editor.autoCompleteText) editor.setAutoCompleteText('');
      },
    },
    // read from the layout store's state: that store loads the component pack, which needs a window
    projectSelectionDialogOpen: () => {
      const layout = getActivePinia()?.state.value['layout'] as { projectSelectionDialogOpen?: boolean } | undefined;
      return layout?.projectSelectionDialogOpen === true;
    },
  };
}
