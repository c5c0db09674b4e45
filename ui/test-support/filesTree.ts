// Builds the store's pieces over a fresh reactive state, with recording ports, for unit tests.
import { reactive } from 'vue';
import type { ProjectFile } from '../lib/types';
import { buildNodeTree } from '../lib/pageTree';
import { getProjectTemplate } from '../lib/templates';
import type { FileSaveRequest } from '../services/backend';
import { createFilesState } from '../stores/files/state';
import { createFilesReadActions } from '../stores/files/read';
import { createTreeOperations, type NotifyKind } from '../stores/files/operations';

export interface Recorded {
  notes: { kind: NotifyKind; message: string }[];
  sent: FileSaveRequest[][];
  guards: number;
}

export function treeFixture(options: { now?: number; failSend?: boolean; defaultTemplate?: ProjectFile | null } = {}) {
  const state = reactive(createFilesState());
  const read = createFilesReadActions(state);
  const recorded: Recorded = { notes: [], sent: [], guards: 0 };
  let now = options.now ?? Date.UTC(2026, 0, 31);
  const ops = createTreeOperations(state, read, {
    notify: (kind, message) => recorded.notes.push({ kind, message }),
    saveProjectFiles: async (requests) => {
      recorded.sent.push(requests);
      if (options.failSend) throw new Error('send failed');
      return undefined;
    },
    defaultFileTemplate: () => options.defaultTemplate ?? null,
    armLeaveGuard: () => {
      recorded.guards++;
    },
    now: () => now,
  });
  const load = (records: ProjectFile[]) => {
    state.files.splice(0, state.files.length, ...buildNodeTree(records));
    read.initialiseParents(state.files, null);
  };
  const loadTemplate = (key: string) => load(getProjectTemplate(key)!.files);
  const titles = (list: ProjectFile[] = state.files) => list.map((p) => p.title);
  const page = (title: string) => {
    const found = read.queryFiles((p) => p.title === title, state.files, true)[0] as ProjectFile | undefined;
    if (!found) throw new Error(`no page ${title}`);
    return found;
  };
  const clean = () => {
    for (const p of read.queryFiles(() => true, state.files, true) as ProjectFile[]) p.dirty = false;
  };
  const dirtyTitles = () => read.getDirtyFiles().map((p) => p.title);
  return {
    state,
    read,
    ops,
    recorded,
    load,
    loadTemplate,
    titles,
    page,
    clean,
    dirtyTitles,
    setNow: (t: number) => {
      now = t;
    },
  };
}
