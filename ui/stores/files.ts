// Store "files": the open project and its pages. State and reads live in files/state.ts
// and files/read.ts; lifecycle and tree operations are composed in beside them.
import { defineStore } from 'pinia';
import { reactive, toRefs } from 'vue';
import { createFilesState } from './files/state';
import { createFilesReadActions } from './files/read';
import { setPageLookup } from '../lib/text/html';

export const useFilesStore = defineStore('files', () => {
  const state = reactive(createFilesState());
  const read = createFilesReadActions(state);

  return {
    ...toRefs(state),
    ...read,
  };
});

// File mentions in prompts are expanded with the open project's pages.
setPageLookup((id) => useFilesStore().getFile(id));
