// Store "files": the open project and its pages. State and reads live in files/state.ts
// and files/read.ts; lifecycle and tree operations are composed in beside them.
import { defineStore } from 'pinia';
import { reactive, toRefs } from 'vue';
import { createFilesState } from './files/state';
import { createFilesReadActions } from './files/read';
import { setPageLookup } from '../lib/text/html';
import { createTreeOperations } from './files/operations';
import { createFilesLifecycle } from './files/lifecycle';
import { createCloudSync } from './files/cloud';
import { filesPorts } from './files.ports';
import { cloudStorage, lifecycleStorage } from './files/storage';
import { createProjectHubActions, hubPorts } from './files/hub';

export const useFilesStore = defineStore('files', () => {
  const ports = filesPorts.get();
  const state = reactive(createFilesState());
  const read = createFilesReadActions(state);
  // the cloud synchronisation is made last; the earlier parts reach it when they run
  let cloud: ReturnType<typeof createCloudSync> | null = null;
  const operations = createTreeOperations(state, read, {
    ...ports.treeOperations(),
    saveProjectFiles: async (requests) => cloud?.saveProjectFiles(requests),
    armLeaveGuard: () => cloud?.setBrowserWindowLeaveDialogIfNotSet(),
  });
  const hub = createProjectHubActions(
    state,
    hubPorts({
      getFile: read.getFile,
      loadFileFromCloud: async (id) => cloud?.loadFileFromCloud(id),
      takeServerDeletions: (ids) => cloud?.takeServerDeletions(ids),
    }),
  );
  const lifecycle = createFilesLifecycle(state, {
    ...ports.lifecycle({
      cleanupOldDeletedFiles: operations.cleanupOldDeletedFiles,
      ensureTrashBinExists: operations.ensureTrashBinExists,
      getDirtyFiles: read.getDirtyFiles,
      getFile: read.getFile,
    }),
    storage: lifecycleStorage,
    syncProjectToCloud: (force) => cloud?.syncProjectToCloud(force) ?? Promise.resolve(),
    flushCloudSaves: () => cloud?.flushDebouncedSaves() ?? Promise.resolve(),
    restoreSaveConflicts: () => {
      cloud?.restoreUnsentDeletions();
      cloud?.restoreKeptVersions();
    },
    importPacks: (packIds) => ports.importPacks(packIds),
    // a load stores both change hashes, so that an unchanged project sends nothing at the next tick;
    // a local project is never compared against them (and a long name would cost seconds of hashing)
    computeHashes: () => {
      if (!cloud) return;
      if (!state.projectSettings.syncToCloud) {
        state.lastUserProjectSettingsHash = null;
        state.lastProjectDataHash = null;
        return;
      }
      state.lastUserProjectSettingsHash = cloud.computeUserProjectSettingsHash();
      state.lastProjectDataHash = cloud.computerProjectDataHash();
    },
    loadFileFromCloud: async (fileId) => cloud?.loadFileFromCloud(fileId),
    hub: { connect: () => hub.connectToSignalR(), disconnect: (projectId) => hub.disconnectFromSignalR(projectId) },
  });
  cloud = createCloudSync(
    state,
    {
      ...ports.cloud({
        addPageAfter: operations.addPageAfter,
        takeOutOfTree: operations.takeOutOfTree,
        putInPlaceOf: operations.putInPlaceOf,
        getProjectData: lifecycle.getProjectData,
        getProject: lifecycle.getProject,
        getDirtyFiles: read.getDirtyFiles,
        getFile: read.getFile,
        canSave: lifecycle.canSave,
        forcedQuickSave: () => {
          if (state.projectSettings.syncToCloud) void cloud?.syncProjectToCloud(true);
          else void lifecycle.saveProjectDataToLocalFile();
        },
      }),
      ...cloudStorage,
    },
  );

  return {
    ...toRefs(state),
    ...read,
    ...operations,
    ...lifecycle,
    ...cloud,
    ...hub,
  };
});

// File mentions in prompts are expanded with the open project's pages.
setPageLookup((id) => useFilesStore().getFile(id));
