// Store "files": the open project and its pages. State and reads live in files/state.ts
// and files/read.ts; lifecycle and tree operations are composed in beside them.
import { defineStore } from 'pinia';
import { reactive, toRefs } from 'vue';
import { createFilesState } from './files/state';
import { createFilesReadActions } from './files/read';
import { setPageLookup } from '../lib/text/html';
import { createTreeOperations } from './files/operations';
import { createFilesLifecycle } from './files/lifecycle';
import { lifecyclePorts, treeOperationPorts } from './files/ports';

export const useFilesStore = defineStore('files', () => {
  const state = reactive(createFilesState());
  const read = createFilesReadActions(state);
  const operations = createTreeOperations(state, read, treeOperationPorts(state, read.getFile));
  const lifecycle = createFilesLifecycle(
    state,
    lifecyclePorts({
      cleanupOldDeletedFiles: operations.cleanupOldDeletedFiles,
      ensureTrashBinExists: operations.ensureTrashBinExists,
      initialiseParents: read.initialiseParents,
      getDirtyFiles: read.getDirtyFiles,
      getFile: read.getFile,
    }),
  );

  return {
    ...toRefs(state),
    ...read,
    ...operations,
    ...lifecycle,
  };
});

// File mentions in prompts are expanded with the open project's pages.
setPageLookup((id) => useFilesStore().getFile(id));
