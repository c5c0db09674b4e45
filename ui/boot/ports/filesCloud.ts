// What the cloud synchronisation of the store "files" reaches outside it: the backend, the shell or
// browser downloads, the sync indicator, the save-conflict dialog and the before-unload guard.
import {
  apiDeleteProject,
  apiDownloadProjectZip,
  apiGetProject,
  apiGetProjectFile,
  apiPingProject,
  apiSaveProjectData,
  apiSaveProjectFiles,
  apiSaveUserProjectSettings,
  apiUploadProject,
  showNotification,
} from '../../services/backend';
import { downloadBlob, pickSavePath, runsInDesktopApp, writeBinaryFileAt, writeTextFileAt } from '../../services/shell';
import { identityAuth } from '../../services/identity';
import { usePromptsStore } from '../../stores/prompts';
import { activeLayoutStore } from './layoutLookup';
import { nextTask } from '../../lib/nextTask';
import type { CloudPorts } from '../../stores/files/cloud';
import type { CloudReads, StoredByFiles } from '../../stores/files.ports';

export function cloudPorts(reads: CloudReads): Omit<CloudPorts, StoredByFiles> {
  let installed: ((event: BeforeUnloadEvent) => void) | null = null;
  return {
    api: {
      saveUserProjectSettings: (user, projectId, settings) => apiSaveUserProjectSettings(user, projectId, settings),
      saveProjectData: (user, projectId, data) => apiSaveProjectData(user, projectId, data),
      saveProjectFiles: (user, projectId, requests) => apiSaveProjectFiles(user, projectId, requests),
      uploadProject: (user, record) => apiUploadProject(user, record),
      getProjectFile: (user, projectId, fileId) => apiGetProjectFile(user, projectId, fileId),
      getProject: (user, projectId) => apiGetProject(user, projectId),
      downloadProjectZip: (user, projectId) => apiDownloadProjectZip(user, projectId),
      pingProject: (user, projectId) => apiPingProject(user, projectId),
      deleteProject: (user, projectId) => apiDeleteProject(user, projectId),
    },
    currentUser: () => identityAuth()?.currentUser ?? null,
    getUserProjectSettings: (withoutEtag) => usePromptsStore().getUserProjectSettings(withoutEtag),
    setUserSettingsEtag: (etag) => {
      usePromptsStore().etag = etag;
    },
    ...reads,
    setSyncIndicator: (on, minMs) => activeLayoutStore()?.setProjectSyncIndicator(on, minMs),
    notify: (kind, message) => showNotification({ color: kind, message, position: 'top' }),
    desktop: runsInDesktopApp,
    pickSavePath: (options) => pickSavePath(options),
    writeTextFileAt: (path, text) => writeTextFileAt(path, text),
    writeBinaryFileAt: (path, bytes) => writeBinaryFileAt(path, bytes),
    download: (content, fileName, type) => downloadBlob(content, fileName, type),
    leaveGuard: runsInDesktopApp()
      ? null
      : {
          install(handler) {
            installed = handler;
            window.addEventListener('beforeunload', handler);
          },
          remove() {
            if (installed) window.removeEventListener('beforeunload', installed);
            installed = null;
          },
        },
    // the dialog brings the component pack; loaded when first needed
    askConflict: (title) => import('../../components/files/saveConflict').then(({ askSaveConflict }) => askSaveConflict(title)),
    nextTask,
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}
