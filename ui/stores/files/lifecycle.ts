// Lifecycle actions of the store "files": loading a project (from a local file, the backend or a
// template), writing the local project file, the recent-files list, and the open page with its
// browser history entry.
import type { ProjectFile, ProjectRecord, ProjectVariable, UserProjectSettings } from '../../lib/types';
import { nextTick, reactive, toRaw } from 'vue';
import { buildNodeTree, flattenNodes, parseNodes } from '../../lib/pageTree';
import {
  buildProjectData,
  buildProjectRecord,
  checkProjectRecord,
  PROJECT_FILE_FILTER,
  ProjectFileWriter,
  proposedProjectFilePath,
  toSafeFileName,
} from '../../lib/projectFile';
import { getProjectTemplate } from '../../lib/templates';
import { measurePhase } from '../../lib/phaseMarks';
import { clearUnchanged, snapshotDirty } from './changes';
import type { FilesState } from './state';
import type { NotifyKind } from './operations';

export const RECENT_FILES_KEY = 'recent-project-data-files';
const RECENT_FILES_LIMIT = 10;
/** The project open now, so that a page loaded again after its process ended can reopen it. */
export const OPEN_PROJECT_KEY = 'open-project';

export type OpenProjectMark = { kind: 'local'; path: string } | { kind: 'cloud'; projectId: string };

export function readOpenProjectMark(text: string | null): OpenProjectMark | null {
  try {
    const mark: unknown = text ? JSON.parse(text) : null;
    if (typeof mark !== 'object' || mark === null) return null;
    const { kind, path, projectId } = mark as Record<string, unknown>;
    if (kind === 'local' && typeof path === 'string' && path) return { kind, path };
    if (kind === 'cloud' && typeof projectId === 'string' && projectId) return { kind, projectId };
  } catch {
    // an unreadable mark reopens nothing
  }
  return null;
}

/** The start of the next frame; a hidden window draws none, so a short wait stands in for it. */
function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame !== 'function') return resolve();
    const hidden = setTimeout(resolve, 100);
    requestAnimationFrame(() => {
      clearTimeout(hidden);
      resolve();
    });
  });
}

export interface PromptSettingsPort {
  restoreDefaultSettings(): void;
  applySettings(blob: UserProjectSettings): Promise<unknown> | unknown;
  getUserProjectSettings(withoutEtag?: boolean): UserProjectSettings;
  addContextType(label: string, color: string): void;
}

export interface LifecyclePorts {
  prompts: PromptSettingsPort;
  notify(kind: NotifyKind, message: string): void;
  /** True inside the desktop shell; a plain browser downloads and uploads the project file. */
  desktop(): boolean;
  pickOpenPath(options: { multiple: false; filters: (typeof PROJECT_FILE_FILTER)[] }): Promise<string | null>;
  pickSavePath(options: { filters: (typeof PROJECT_FILE_FILTER)[]; defaultPath?: string }): Promise<string | null>;
  readTextFileAt(path: string): Promise<string>;
  /** Writes text, or text already encoded as UTF-8 bytes. */
  writeTextFileAt(path: string, text: string | Uint8Array): Promise<void>;
  /** Browser mode: offers the text (or its UTF-8 bytes) as a download. */
  downloadText(text: string | Uint8Array<ArrayBuffer>, fileName: string, type: string): void;
  /** Browser mode: the file the writer picks in a file input, or null. */
  pickTextFile(accept: string): Promise<{ name: string; text: string } | null>;
  storage: { get(key: string): string | null; set(key: string, value: string): void };
  history: { replace(state: { fileId: string }): void; push(state: { fileId: string }): void };
  signedIn(): boolean;
  /** The backend's record of a cloud project (shows the failure notification itself). */
  fetchCloudProject(projectId: string): Promise<ProjectRecord>;
  /** Pieces owned by other parts of the application; absent ones are skipped. */
  cleanupOldDeletedFiles(): Promise<void>;
  ensureTrashBinExists(): ProjectFile;
  getDirtyFiles(): ProjectFile[];
  getFile(id: string): ProjectFile | null | undefined;
  hub?: { connect(projectId: string): unknown; disconnect(projectId: string): unknown };
  importPacks?(packIds: number[]): Promise<unknown>;
  computeHashes?(): void;
  loadFileFromCloud?(fileId: string): Promise<unknown>;
  syncProjectToCloud?(force: boolean): Promise<unknown>;
  /** Sends the open project's waiting debounced cloud saves before it is replaced. */
  flushCloudSaves?(): Promise<unknown>;
  /** Puts back the writer's texts whose cloud saves were refused and still wait for a decision. */
  restoreSaveConflicts?(): void;
  editor?: { selectTitle(): void; clearAutoComplete(): void };
  projectSelectionDialogOpen?(): boolean;
}

interface Written {
  data: string;
  settings: string;
}

interface PendingWrite {
  path: string;
  promise: Promise<string>;
  start(): void;
}

export function createFilesLifecycle(state: FilesState, ports: LifecyclePorts) {
  /** Loads running; while above 0 the quick save keeps out. */
  let loading = 0;
  /** Bumped by every project switch, so that a write queued for the old project never runs for the new one. */
  let generation = 0;
  /** What the last successful write put into the file (project data and settings, without pages). */
  let lastWritten: Written | null = null;
  let writing: Promise<string> | null = null;
  let pending: PendingWrite | null = null;
  const writer = new ProjectFileWriter();

  // ---------------------------------------------------------------------------
  // Records

  function getProjectData(short = false) {
    return buildProjectData(state, short ? [] : flattenNodes(state.files), short);
  }

  /**
   * The record of an upload, with the raw pages: serialising it reads every field of every page,
   * and through the reactive tree each read is a proxy's trap.
   */
  function getProject(): ProjectRecord {
    const data = buildProjectData(state, flattenNodes(toRaw(state.files)));
    return buildProjectRecord(state.projectName, state.projectId, data, ports.prompts.getUserProjectSettings());
  }

  /** The project file's UTF-8 bytes; pages that did not change reuse their bytes of the last save. */
  function projectFileBytes(): Uint8Array<ArrayBuffer> {
    const record = buildProjectRecord(
      state.projectName,
      state.projectId,
      buildProjectData(state, [], false),
      ports.prompts.getUserProjectSettings(),
    );
    return writer.serialize(record, flattenNodes(toRaw(state.files)));
  }

  /**
   * The dirty pages, found on the raw tree (a walk through the reactive one costs milliseconds in a
   * large project) and handed back reactive, so that clearing their flag shows in the page tree.
   */
  function dirtyPages(): ProjectFile[] {
    return flattenNodes(toRaw(state.files))
      .filter((page) => page.dirty)
      .map((page) => reactive(page) as ProjectFile);
  }

  function currentTexts(): Written {
    return {
      data: JSON.stringify(getProjectData(true)),
      settings: JSON.stringify(ports.prompts.getUserProjectSettings(true)),
    };
  }

  /** Whether anything differs from what the last successful write stored. */
  function hasUnsavedChanges(): boolean {
    if (lastWritten === null || flattenNodes(toRaw(state.files)).some((page) => page.dirty)) return true;
    const now = currentTexts();
    return now.data !== lastWritten.data || now.settings !== lastWritten.settings;
  }

  // ---------------------------------------------------------------------------
  // Loading

  function buildPages(record: ProjectRecord, fromTemplate: boolean) {
    const data = record.data;
    if (fromTemplate) {
      const template = data.projectType ? getProjectTemplate(data.projectType) : null;
      if (!template) return { roots: [] as ProjectFile[], variables: [] as ProjectVariable[] | null, template: null };
      return { roots: buildNodeTree(template.files), variables: template.variables, template };
    }
    const records = (data.files ?? []) as ProjectFile[];
    // a record without variables says nothing of them: the open ones stay
    const variables = Array.isArray(data.variables) ? data.variables : null;
    return { roots: records.length ? buildNodeTree(records) : [], variables, template: null };
  }

  async function applyUserSettings(record: ProjectRecord): Promise<void> {
    const previous = state.projectId ? ports.prompts.getUserProjectSettings() : null;
    ports.prompts.restoreDefaultSettings();
    if (!record.userSettings) return;
    try {
      await ports.prompts.applySettings(record.userSettings);
    } catch (error) {
      // put the open project's settings back before reporting the failed load
      ports.prompts.restoreDefaultSettings();
      if (previous) await Promise.resolve(ports.prompts.applySettings(previous)).catch(() => {});
      throw error;
    }
  }

  // Lets the page's thread go between the steps of a load, once the views have been drawn for the
  // last step: a timer set after that drawing, of 1 ms, since messages and timers of 0 ms run ahead
  // of the timers already due. It is set when the next frame starts, as the engine lays out and
  // paints what changed only then: a timer set before would be due by the end of that work and run
  // ahead of the others, making the step after it and the drawing one long stop.
  async function pageTurn(): Promise<void> {
    await nextTick();
    await nextFrame();
    await new Promise((resolve) => setTimeout(resolve, 1));
  }

  /**
   * Replaces the open project by the record. Everything that can fail (the record's form, the
   * tree, the settings) is done before the switch; after it, only logged steps follow.
   */
  // when the last project load ended, for the measure of what ran before its caller went on
  let loadEnded = 0;
  async function loadProject(
    input: ProjectRecord,
    fromTemplate = false,
    syncOverride: boolean | null = null,
    importPacks = false,
    writingStyle = false,
  ): Promise<void> {
    let t = performance.now();
    const record = checkProjectRecord(input);
    // until the new project has a place (a file, the cloud) there is nothing to reopen
    rememberOpenProject(null);
    t = measurePhase('load-check', t);
    loading++;
    try {
      const { roots, variables, template } = buildPages(record, fromTemplate);
      t = measurePhase('load-pages', t);
      // before the settings are replaced: what waits is the open project's
      await ports.flushCloudSaves?.().catch((error: unknown) => console.error('[FileStore] Saving before the switch failed:', error));
      await applyUserSettings(record);
      t = measurePhase('load-settings', t);
      // the switch and the drawing of the tree that follows it get a task of their own
      await pageTurn();

      const data = record.data;
      const previousId = state.projectId;
      generation++;
      lastWritten = null;
      if (previousId && ports.hub) {
        try {
          ports.hub.disconnect(previousId);
        } catch (error) {
          console.error('[FileStore] Leaving the project hub failed:', error);
        }
      }
      state.etag = data.etag ?? null;
      state.projectType = data.projectType ?? null;
      state.projectId = record.projectId;
      state.projectName = record.projectName;
      state.projectSettings = {
        syncToCloud: syncOverride !== null ? syncOverride : (data.projectSettings?.syncToCloud ?? false),
      };
      state.loadedUserSettings = !!record.userSettings;
      if (!record.userSettings) ports.notify('negative', 'User Settings load problem. Please restart the application.');

      // the tree comes linked: a walk through the reactive one to set the parents costs tens of milliseconds in a large project;
      // and it takes the list's place, since a splice into the reactive one sets each of its pages through a trap
      state.files = roots;
      if (variables) state.variables = variables;
      if (template) {
        for (const type of template.contextTypes) ports.prompts.addContextType(type.label, type.color);
      }
      // the first page opens in a task after the one that draws the tree: the rows of a large
      // project and the page's editor are each a long moment of work, too long for one task. The
      // page shown stays until then: an editor closed and made again opens a long page slower than
      // one that switches pages
      const first = state.files[0] ?? null;
      const shown = state.selectedFile;

      if (writingStyle) {
        const style = state.variables.find((v) => v.title === 'WritingStyle');
        const text = data.projectSettings?.initialWritingStyle;
        if (style && text) style.value = text;
      }

      ports.ensureTrashBinExists();
      ports.computeHashes?.();
      t = measurePhase('load-tree', t);
      const loaded = generation;
      await pageTurn();
      // a page the writer chose meanwhile stays open
      if (loaded === generation && state.selectedFile === shown) state.selectedFile = first;
      t = measurePhase('load-open', t);

      // the switch has happened: what follows is logged, never a failed load
      await ports.cleanupOldDeletedFiles().catch((error: unknown) => {
        console.error('[FileStore] Trash clean-up failed:', error);
      });
      t = measurePhase('load-clean-up', t);
      if (template && importPacks && ports.importPacks) {
        await ports.importPacks(template.importPromptPackIds).catch((error: unknown) => {
          console.error('[FileStore] Importing the template packs failed:', error);
        });
      }
      if (state.selectedFile) {
        try {
          ports.history.replace({ fileId: state.selectedFile.id });
        } catch (error) {
          console.error('Failed to initialize history in loadProject:', error);
        }
      }
      if (state.projectSettings.syncToCloud && state.projectId && ports.hub) {
        try {
          ports.hub.connect(state.projectId);
        } catch (error) {
          console.error('[FileStore] Joining the project hub failed:', error);
        }
      }
      loadEnded = measurePhase('load-hub', t);
    } finally {
      loading--;
    }
  }

  async function readProjectFile(path?: string | null): Promise<{ name: string; text: string; record: ProjectRecord } | null> {
    if (ports.desktop()) {
      const chosen = path ?? (await ports.pickOpenPath({ multiple: false, filters: [PROJECT_FILE_FILTER] }));
      if (typeof chosen !== 'string' || chosen === '') return null;
      const text = await ports.readTextFileAt(chosen);
      return { name: chosen, text, record: checkProjectRecord(parseNodes(text)) };
    }
    const picked = await ports.pickTextFile('.tolva,.json,application/json');
    if (!picked) return null;
    return { name: picked.name, text: picked.text, record: checkProjectRecord(parseNodes(picked.text)) };
  }

  async function loadPagesFromFile(path?: string | null): Promise<string | null> {
    const read = await readProjectFile(path);
    if (!read) return null;
    // a project read from a file is always local
    await loadProject(read.record, false, false);
    // the pages the file holds as a save writes them keep their bytes: the first save writes only the changed ones
    writer.adopt(read.text, (read.record.data.files ?? []) as ProjectFile[]);
    lastWritten = ports.getDirtyFiles().length === 0 ? currentTexts() : null;
    return read.name;
  }

  // The file path changes after the load; the quick save keeps out until it has, so that the new
  // project is never written into the previous project's file.

  async function loadDataFile(path?: string | null): Promise<string | null> {
    loading++;
    try {
      const opened = await loadPagesFromFile(path);
      if (!opened) return null;
      // in a browser the name is not a path the page can write to again
      if (ports.desktop()) {
        state.currentLocalProjectDataFile = opened;
        addRecentProjectDataFile(opened);
        rememberOpenProject({ kind: 'local', path: opened });
      } else {
        state.currentLocalProjectDataFile = null;
      }
      return opened;
    } finally {
      loading--;
    }
  }

  async function loadCloudProject(projectId: string): Promise<void> {
    if (!ports.signedIn()) return;
    let t = performance.now();
    const record = await ports.fetchCloudProject(projectId);
    t = measurePhase('project-fetch', t);
    const data = record.data;
    if (!data.projectSettings) data.projectSettings = { syncToCloud: true };
    data.projectSettings.syncToCloud = true;
    loading++;
    try {
      await loadProject(record);
      const loaded = measurePhase('load-return', loadEnded);
      state.currentLocalProjectDataFile = null;
      rememberOpenProject({ kind: 'cloud', projectId });
      measurePhase('project-remember', loaded);
    } finally {
      loading--;
    }
    t = measurePhase('project-load', t);
    ports.computeHashes?.();
    ports.restoreSaveConflicts?.();
    measurePhase('project-hashes', t);
  }

  // ---------------------------------------------------------------------------
  // Saving

  function startWrite(path: string, forGeneration: number): Promise<string> {
    const run = runWrite(path, forGeneration).finally(() => {
      writing = null;
      const next = pending;
      pending = null;
      next?.start();
    });
    writing = run;
    return run;
  }

  /** One write runs at a time; at most one waits after it, and later requests for its path join it. */
  function queueWrite(path: string): Promise<string> {
    if (!writing) return startWrite(path, generation);
    if (pending) {
      if (pending.path === path) return pending.promise;
      return pending.promise.catch(() => null).then(() => queueWrite(path));
    }
    const queuedFor = generation;
    let start!: () => void;
    const promise = new Promise<string>((resolve, reject) => {
      start = () => void startWrite(path, queuedFor).then(resolve, reject);
    });
    pending = { path, promise, start };
    return promise;
  }

  async function runWrite(path: string, forGeneration: number): Promise<string> {
    if (forGeneration !== generation) return path; // the project it was meant for is gone
    const snapshot = snapshotDirty(dirtyPages());
    const texts = currentTexts();
    await ports.writeTextFileAt(path, projectFileBytes());
    clearUnchanged(snapshot);
    if (forGeneration === generation) lastWritten = texts;
    return path;
  }

  async function saveProjectDataToFile(path?: string | null): Promise<string | null> {
    if (!ports.desktop()) {
      const snapshot = snapshotDirty(ports.getDirtyFiles());
      const texts = currentTexts();
      const name = `${toSafeFileName(state.projectName ?? 'project')}.tolva`;
      ports.downloadText(projectFileBytes(), name, 'application/json');
      clearUnchanged(snapshot);
      lastWritten = texts;
      return name;
    }
    let target = path ?? null;
    if (!target) {
      const lastSaved = state.currentLocalProjectDataFile ?? state.recentProjectDataFiles[0] ?? null;
      target = await ports.pickSavePath({
        filters: [PROJECT_FILE_FILTER],
        defaultPath: proposedProjectFilePath(state.projectName, lastSaved),
      });
      if (!target) return null;
      state.currentLocalProjectDataFile = target;
      if (ports.desktop()) rememberOpenProject({ kind: 'local', path: target });
    }
    return queueWrite(target);
  }

  function saveProjectDataToLocalFile(): Promise<string | null> {
    return saveProjectDataToFile(state.currentLocalProjectDataFile);
  }

  /**
   * The quick save of a local project: never asks for a path (a project without a file waits
   * for an explicit save or the close), and writes only when something changed since the last
   * successful write.
   */
  async function quickSaveLocalProject(): Promise<string | null> {
    if (!canSave() || !canQuickSave() || !state.projectId) return null;
    if (state.projectSettings.syncToCloud) return null;
    if (ports.projectSelectionDialogOpen?.()) return null;
    const path = state.currentLocalProjectDataFile;
    if (!path || !ports.desktop()) return null;
    // a write in flight already carries the latest changes or the next tick will
    if (writing || !hasUnsavedChanges()) return null;
    return queueWrite(path);
  }

  /** Saves the open project before another one is opened or created. */
  async function saveOpenProjectBeforeSwitch(): Promise<void> {
    if (!state.projectId || !canSave()) return;
    if (!state.projectSettings.syncToCloud) await saveProjectDataToLocalFile();
    else await ports.syncProjectToCloud?.(true);
  }

  /** "Open Local Project": the open project is saved first, then the writer picks a file. */
  async function openLocalProject(): Promise<string | null> {
    await saveOpenProjectBeforeSwitch();
    return loadDataFile();
  }

  // ---------------------------------------------------------------------------
  // Recent files, open page

  function writeRecent(): void {
    ports.storage.set(RECENT_FILES_KEY, JSON.stringify(state.recentProjectDataFiles));
  }

  function loadLocalSettings(): void {
    try {
      const raw = ports.storage.get(RECENT_FILES_KEY);
      const list: unknown = raw ? JSON.parse(raw) : [];
      if (!Array.isArray(list) || !list.every((p) => typeof p === 'string')) throw new Error('not a list of paths');
      state.recentProjectDataFiles = list.slice(0, RECENT_FILES_LIMIT);
    } catch (error) {
      console.error('Failed to load previous state', error);
    }
  }

  function addRecentProjectDataFile(path: string): void {
    const list = state.recentProjectDataFiles;
    const index = list.indexOf(path);
    if (index >= 0) list.splice(index, 1);
    while (list.length >= RECENT_FILES_LIMIT) list.pop();
    list.unshift(path);
    writeRecent();
  }

  function rememberOpenProject(mark: OpenProjectMark | null): void {
    ports.storage.set(OPEN_PROJECT_KEY, mark ? JSON.stringify(mark) : '');
  }

  /** Opens the project that was open when the page's process ended; false when there was none or it cannot be opened. */
  async function reopenRememberedProject(): Promise<boolean> {
    const mark = readOpenProjectMark(ports.storage.get(OPEN_PROJECT_KEY));
    if (!mark) return false;
    if (mark.kind === 'local') return (await loadDataFile(mark.path)) !== null;
    await loadCloudProject(mark.projectId);
    return state.projectId === mark.projectId;
  }

  function removeRecentProjectDataFile(path: string): void {
    const index = state.recentProjectDataFiles.indexOf(path);
    if (index < 0) return;
    state.recentProjectDataFiles.splice(index, 1);
    writeRecent();
  }

  function selectFile(page: ProjectFile | null, focusTitle = false, fromHistory = false): void {
    const start = performance.now();
    const previous = state.selectedFile;
    state.selectedFile = page ?? null;
    if (focusTitle) setTimeout(() => ports.editor?.selectTitle(), 100);
    ports.editor?.clearAutoComplete();
    if (page && !page.dirty && ports.loadFileFromCloud) {
      ports.loadFileFromCloud(page.id).catch((error: unknown) => console.error('[FileStore] Page reload failed:', error));
    }
    if (page && !fromHistory && page !== previous) {
      try {
        ports.history.push({ fileId: page.id });
      } catch (error) {
        console.error('Failed to push history state:', error);
      }
    }
    measurePhase('select', start);
  }

  function selectFileFromHistory(fileId: string | null | undefined): void {
    if (!fileId) return;
    const page = ports.getFile(fileId);
    if (!page) {
      console.warn('File not found in history:', fileId);
      return;
    }
    selectFile(page, false, true);
  }

  function removeFiles(): void {
    state.files.splice(0, state.files.length);
  }

  function canSave(): boolean {
    return !state.exiting;
  }

  function canQuickSave(): boolean {
    return !state.saving && !state.creatingNewProject && loading === 0;
  }

  return {
    loadProject,
    loadPagesFromFile,
    loadDataFile,
    loadCloudProject,
    saveProjectDataToFile,
    saveProjectDataToLocalFile,
    quickSaveLocalProject,
    saveOpenProjectBeforeSwitch,
    openLocalProject,
    hasUnsavedChanges,
    getProjectData,
    getProject,
    removeFiles,
    loadLocalSettings,
    addRecentProjectDataFile,
    removeRecentProjectDataFile,
    reopenRememberedProject,
    selectFile,
    selectFileFromHistory,
    canSave,
    canQuickSave,
    setSaving(flag: boolean) {
      state.saving = flag;
    },
    setCreatingNewProject(flag: boolean) {
      state.creatingNewProject = flag;
    },
  };
}
