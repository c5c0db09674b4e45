// State of the store "files": the open project, its page tree and its variables.
import type { ProjectFile, ProjectSettings, ProjectVariable } from '../../lib/types';

export interface FilesState {
  projectId: string | null;
  projectName: string | null;
  projectType: string | null;
  projectSettings: ProjectSettings;
  etag: string | null;
  /** The root pages; the trash bin is always last. */
  files: ProjectFile[];
  selectedFile: ProjectFile | null;
  loadedUserSettings: boolean;
  /** Memory-only values per page: page id → key → value. Never saved. */
  temporaryFileMeta: Record<string, Record<string, unknown>>;
  variables: ProjectVariable[];
  lastUserProjectSettingsHash: string | null;
  lastProjectDataHash: string | null;
  exiting: boolean;
  saving: boolean;
  creatingNewProject: boolean;
  currentLocalProjectDataFile: string | null;
  recentProjectDataFiles: string[];
  saveUserProjectSettingsFunction: ((...args: unknown[]) => unknown) | null;
  saveProjectDataFunction: ((...args: unknown[]) => unknown) | null;
  fileChangedHandler: ((...args: unknown[]) => unknown) | null;
}

export function createFilesState(): FilesState {
  return {
    projectId: null,
    projectName: null,
    projectType: null,
    projectSettings: { syncToCloud: false },
    etag: null,
    files: [],
    selectedFile: null,
    loadedUserSettings: false,
    temporaryFileMeta: {},
    variables: [],
    lastUserProjectSettingsHash: null,
    lastProjectDataHash: null,
    exiting: false,
    saving: false,
    creatingNewProject: false,
    currentLocalProjectDataFile: null,
    recentProjectDataFiles: [],
    saveUserProjectSettingsFunction: null,
    saveProjectDataFunction: null,
    fileChangedHandler: null,
  };
}
