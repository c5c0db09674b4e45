// Cloud synchronisation of the open project: change hashes decide whether settings or project data
// are sent, a debounce bounds how often, and the pages' dirty flags decide which pages go.
import { toRaw } from 'vue';
import type { ProjectData, ProjectFile, ProjectRecord, UserProjectSettings } from '../../lib/types';
import { md5Hex } from '../../lib/conversions';
import { serializeNodes } from '../../lib/pageTree';
import { toSafeFileName } from '../../lib/projectFile';
import type { FileEtag, FileSaveRequest, SignedInUser } from '../../services/backend';
import type { FilesState } from './state';
import { clearUnchanged, noteChange, noteSaveRunning, noteSaveStart, pageVersion, sameVersion, snapshotDirty } from './changes';
import {
  keptVersionOf,
  keptVersionsOf,
  MY_VERSION_SUFFIX,
  parseKeptVersions,
  withKeptVersion,
  withoutKeptVersion,
  type ConflictChoice,
  type KeptVersion,
  type KeptVersions,
} from '../../lib/saveConflicts';

export const SETTINGS_DEBOUNCE_MS = 5000;

export interface CloudApi {
  saveUserProjectSettings(user: SignedInUser, projectId: string, settings: UserProjectSettings): Promise<{ etag: string }>;
  saveProjectData(user: SignedInUser, projectId: string, data: Partial<ProjectData>): Promise<{ etag: string }>;
  saveProjectFiles(user: SignedInUser, projectId: string, requests: FileSaveRequest[]): Promise<FileEtag[]>;
  uploadProject(user: SignedInUser, record: ProjectRecord): Promise<void>;
  getProjectFile(user: SignedInUser, projectId: string, fileId: string): Promise<ProjectFile>;
  getProject(user: SignedInUser, projectId: string): Promise<ProjectRecord>;
  downloadProjectZip(user: SignedInUser, projectId: string): Promise<ArrayBuffer | Uint8Array | Blob>;
  pingProject(user: SignedInUser, projectId: string): Promise<unknown>;
  deleteProject(user: SignedInUser, projectId: string): Promise<void>;
}

export interface CloudPorts {
  api: CloudApi;
  currentUser(): SignedInUser | null;
  getUserProjectSettings(withoutEtag: boolean): UserProjectSettings;
  setUserSettingsEtag(etag: string): void;
  getProjectData(short: boolean): Partial<ProjectData>;
  getProject(): ProjectRecord;
  getDirtyFiles(): ProjectFile[];
  getFile(id: string): ProjectFile | null | undefined;
  canSave(): boolean;
  setSyncIndicator(on: boolean, minMs?: number): void;
  notify(kind: 'positive' | 'negative', message: string): void;
  desktop(): boolean;
  pickSavePath(options: { filters: { name: string; extensions: string[] }[]; defaultPath?: string }): Promise<string | null>;
  writeTextFileAt(path: string, text: string): Promise<void>;
  writeBinaryFileAt(path: string, bytes: Uint8Array): Promise<void>;
  download(content: BlobPart, fileName: string, type: string): void;
  /** Installs or removes the browser's before-unload handler; absent on the desktop. */
  leaveGuard: { install(handler: (event: BeforeUnloadEvent) => void): void; remove(): void } | null;
  forcedQuickSave(): void;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  /** Asks the writer what to do with a page whose save another device's save refused. */
  askConflict(title: string): Promise<ConflictChoice>;
  /** Where the writer's text of refused pages waits for a decision, across reloads. */
  keptVersions: { read(): string | null; write(text: string): void };
  /** Puts a new page with the text after the anchor (or at the end of the root list). */
  addPageAfter(anchor: ProjectFile | null, text: KeptVersion): ProjectFile;
}

/** A debounced save: a trailing timer that also fires at the latest `wait` ms after the first call of a burst. */
export interface BoundDebounce {
  (): void;
  /** Runs a waiting save now; resolves when it has ended. */
  flush(): Promise<void>;
  /** Drops a waiting save. */
  cancel(): void;
  /** Whether a save is waiting for this project. */
  isFor(projectId: string | null): boolean;
}

/**
 * Each burst is bound to the project open at its first call: the save runs for that project
 * only, and is dropped if another project is open by then.
 */
function makeDebounce(ports: CloudPorts, wait: number, openProject: () => string | null, run: (projectId: string) => Promise<void>): BoundDebounce {
  let timer: unknown = null;
  let deadline: unknown = null;
  let boundTo: string | null = null;
  const cancel = () => {
    if (timer !== null) ports.clearTimer(timer);
    if (deadline !== null) ports.clearTimer(deadline);
    timer = deadline = null;
    boundTo = null;
  };
  const fire = (): Promise<void> => {
    const projectId = boundTo;
    cancel();
    if (!projectId) return Promise.resolve();
    return run(projectId).catch(() => undefined);
  };
  const call = () => {
    const projectId = openProject();
    if (boundTo !== null && boundTo !== projectId) void fire();
    if (!projectId) return;
    boundTo = projectId;
    if (timer !== null) ports.clearTimer(timer);
    timer = ports.setTimer(() => void fire(), wait);
    if (deadline === null) deadline = ports.setTimer(() => void fire(), wait);
  };
  return Object.assign(call, {
    flush: () => (boundTo === null ? Promise.resolve() : fire()),
    cancel,
    isFor: (projectId: string | null) => boundTo !== null && boundTo === projectId,
  });
}

const compact = (value: unknown) => JSON.stringify(toRaw(value));

export function createCloudSync(state: FilesState, ports: CloudPorts) {
  let leaveHandler: ((event: BeforeUnloadEvent) => void) | null = null;

  function signedIn(): SignedInUser | null {
    return state.projectId ? ports.currentUser() : null;
  }

  function setBrowserWindowLeaveDialog(on: boolean): void {
    if (!ports.leaveGuard) return;
    if (on) {
      if (!leaveHandler) {
        leaveHandler = (event) => {
          ports.forcedQuickSave();
          event.preventDefault();
          event.returnValue = '';
        };
        ports.leaveGuard.install(leaveHandler);
      }
    } else if (leaveHandler) {
      ports.leaveGuard.remove();
      leaveHandler = null;
    }
  }

  function setBrowserWindowLeaveDialogIfNotSet(): void {
    if (!leaveHandler) setBrowserWindowLeaveDialog(true);
  }

  async function guarded<T>(work: () => Promise<T>): Promise<T> {
    setBrowserWindowLeaveDialog(true);
    try {
      return await work();
    } finally {
      setBrowserWindowLeaveDialog(false);
    }
  }

  function computeUserProjectSettingsHash(): string {
    return md5Hex(compact(ports.getUserProjectSettings(true)));
  }

  function computerProjectDataHash(): string {
    return md5Hex(compact(ports.getProjectData(true)));
  }

  async function withIndicator<T>(work: () => Promise<T>): Promise<T> {
    ports.setSyncIndicator(true, 1000);
    try {
      return await work();
    } finally {
      ports.setSyncIndicator(false);
    }
  }

  /** The open project when it syncs to the cloud and, if given, is the one a save was made for. */
  function cloudProjectOpen(boundTo?: string): string | null {
    if (!state.projectId || !state.projectSettings.syncToCloud) return null;
    return boundTo === undefined || boundTo === state.projectId ? state.projectId : null;
  }

  async function saveUserProjectSettingsToCloud(boundTo?: string): Promise<void> {
    const user = signedIn();
    const projectId = cloudProjectOpen(boundTo);
    if (!user || !projectId) return;
    try {
      const answer = await withIndicator(() =>
        ports.api.saveUserProjectSettings(user, projectId, ports.getUserProjectSettings(false)),
      );
      ports.setUserSettingsEtag(answer.etag);
    } catch (error) {
      state.lastUserProjectSettingsHash = null;
      throw error;
    }
  }

  async function saveProjectDataToCloud(boundTo?: string): Promise<void> {
    const user = signedIn();
    const projectId = cloudProjectOpen(boundTo);
    if (!user || !projectId) return;
    try {
      const answer = await withIndicator(() => ports.api.saveProjectData(user, projectId, ports.getProjectData(true)));
      state.etag = answer.etag;
    } catch (error) {
      state.lastProjectDataHash = null;
      throw error;
    }
  }

  /** What failed at its last try and has not been saved since: the writer is told while any is. */
  const failing = new Set<'settings' | 'data' | 'pages'>();
  let failingProject: string | null = null;
  function markFailing(part: 'settings' | 'data' | 'pages'): void {
    if (failingProject !== state.projectId) failing.clear();
    failingProject = state.projectId;
    failing.add(part);
  }

  function tracked(part: 'settings' | 'data' | 'pages', save: Promise<void>): Promise<void> {
    return save.then(
      () => void failing.delete(part),
      (error: unknown) => {
        markFailing(part);
        throw error;
      },
    );
  }

  /** Whether a part of the open project could not be saved at its last try. */
  function savesFailing(): boolean {
    return failingProject === state.projectId && failing.size > 0;
  }

  let settingsDebounce: BoundDebounce | null = null;
  let dataDebounce: BoundDebounce | null = null;
  const openCloudProject = () => cloudProjectOpen();

  function getSaveUserProjectSettingsDebounce(): BoundDebounce {
    settingsDebounce ??= makeDebounce(ports, SETTINGS_DEBOUNCE_MS, openCloudProject, (projectId) =>
      tracked('settings', saveUserProjectSettingsToCloud(projectId)).finally(() => setBrowserWindowLeaveDialog(false)),
    );
    state.saveUserProjectSettingsFunction = settingsDebounce;
    return settingsDebounce;
  }

  function getSaveProjectDataDebounce(): BoundDebounce {
    dataDebounce ??= makeDebounce(ports, SETTINGS_DEBOUNCE_MS, openCloudProject, (projectId) =>
      tracked('data', saveProjectDataToCloud(projectId)).finally(() => setBrowserWindowLeaveDialog(false)),
    );
    state.saveProjectDataFunction = dataDebounce;
    return dataDebounce;
  }

  /** Sends the waiting debounced saves of the open project now: before a switch and when leaving. */
  async function flushDebouncedSaves(): Promise<void> {
    await Promise.all([settingsDebounce?.flush(), dataDebounce?.flush()]);
  }

  function applyFileEtags(etags: FileEtag[]): void {
    for (const { id, etag } of etags) {
      const page = ports.getFile(id);
      if (page) page.etag = etag;
    }
  }

  async function saveProjectFiles(requests: FileSaveRequest[]): Promise<FileEtag[] | undefined> {
    const user = signedIn();
    if (!user || !state.projectId || !state.projectSettings.syncToCloud) return undefined;
    const projectId = state.projectId;
    const pages = requests.map((request) => ports.getFile(request.id)).filter((page): page is ProjectFile => !!page);
    for (const page of pages) noteSaveStart(page);
    const save = withIndicator(async () => {
      const etags = await ports.api.saveProjectFiles(user, projectId, requests);
      applyFileEtags(etags);
      return etags;
    });
    for (const page of pages) noteSaveRunning(page, save);
    return save;
  }

  async function saveDirtyFilesToCloud(pages: ProjectFile[]): Promise<void> {
    if (!pages.length) return;
    // only pages that did not change while the request ran are clean afterwards
    const snapshot = snapshotDirty(pages);
    const requests: FileSaveRequest[] = pages.map((page) => ({
      id: page.id,
      requestType: 'Upsert',
      file: storedPage(page),
    }));
    try {
      const answer = await saveProjectFiles(requests);
      if (answer) {
        clearUnchanged(snapshot);
        forgetKeptVersions(pages);
      }
      failing.delete('pages');
    } catch (error) {
      console.error('Failed to save dirty files', error);
      // a conflict is the writer's to decide; anything else keeps failing until it is mended
      if ((error as { status?: unknown }).status === 412) await findConflicts(pages);
      else markFailing('pages');
    }
  }

  // ---------------------------------------------------------------------------
  // Conflicts: a page save refused with 412 is not sent again until the writer decides.

  /** Page id → the server's copy of a page in conflict. */
  const conflicts = new Map<string, ProjectFile>();
  let asking: Promise<void> = Promise.resolve();

  function readKept(): KeptVersions {
    return parseKeptVersions(ports.keptVersions.read());
  }

  function writeKept(all: KeptVersions): void {
    try {
      ports.keptVersions.write(JSON.stringify(all));
    } catch (error) {
      console.error('[FileStore] Keeping the unsaved text failed:', error);
    }
  }

  function keep(version: KeptVersion): void {
    if (state.projectId) writeKept(withKeptVersion(readKept(), state.projectId, version));
  }

  function forgetKeptVersions(pages: ProjectFile[]): void {
    const projectId = state.projectId;
    if (!projectId) return;
    const all = readKept();
    let next = all;
    for (const page of pages) if (!page.dirty && next[projectId]?.[page.id]) next = withoutKeptVersion(next, projectId, page.id);
    if (next !== all) writeKept(next);
  }

  /** Which pages of a refused batch another device saved first; the others go at the next tick. */
  async function findConflicts(pages: ProjectFile[]): Promise<void> {
    const user = signedIn();
    const projectId = state.projectId;
    if (!user || !projectId) return;
    for (const page of pages) {
      if (conflicts.has(page.id)) continue;
      let server: ProjectFile;
      try {
        server = await ports.api.getProjectFile(user, projectId, page.id);
      } catch {
        continue; // the next tick tries again
      }
      if ((server.etag ?? null) === (page.etag ?? null) || state.projectId !== projectId) continue;
      enterConflict(page, server);
    }
  }

  function enterConflict(page: ProjectFile, server: ProjectFile): void {
    conflicts.set(page.id, server);
    keep(keptVersionOf(page));
    const projectId = state.projectId;
    asking = asking.then(async () => {
      if (state.projectId !== projectId || !conflicts.has(page.id)) return;
      const choice = await ports.askConflict(page.title);
      if (state.projectId === projectId) settleConflict(page.id, choice);
    });
  }

  function settleConflict(pageId: string, choice: ConflictChoice): void {
    const page = ports.getFile(pageId);
    const server = conflicts.get(pageId);
    if (!page || !server || choice === 'later') return;
    conflicts.delete(pageId);
    if (choice === 'mine') {
      // the next tick saves over the other version
      page.etag = server.etag;
      page.dirty = true;
      noteChange(page);
      return;
    }
    const mine = keptVersionOf(page);
    const copy = ports.addPageAfter(page, { ...mine, id: '', title: `${mine.title}${MY_VERSION_SUFFIX}`, etag: null });
    const projectId = state.projectId!;
    writeKept(withKeptVersion(withoutKeptVersion(readKept(), projectId, pageId), projectId, keptVersionOf(copy)));
    takeCloudCopy(page, server);
    page.dirty = false;
    noteChange(page);
  }

  /** Pages in conflict that are still unsaved; a page made clean (by a refresh) has left it. */
  function pagesInConflict(): Set<string> {
    for (const [id] of conflicts) {
      const page = ports.getFile(id);
      if (!page || !page.dirty) conflicts.delete(id);
      else keepIfChanged(page);
    }
    return new Set(conflicts.keys());
  }

  function keepIfChanged(page: ProjectFile): void {
    const projectId = state.projectId;
    const kept = projectId ? readKept()[projectId]?.[page.id] : undefined;
    if (!kept || kept.content !== page.content || kept.title !== page.title || kept.synopsis !== page.synopsis || kept.note !== page.note) {
      keep(keptVersionOf(page));
    }
  }

  /**
   * After a cloud project is loaded: the writer's texts that waited for a decision come back
   * into their pages (a page gone from the project comes back as a new page), and are asked about.
   */
  function restoreKeptVersions(): void {
    const projectId = state.projectId;
    if (!projectId || !state.projectSettings.syncToCloud) return;
    conflicts.clear();
    for (const version of keptVersionsOf(readKept(), projectId)) {
      const page = ports.getFile(version.id);
      if (!page) {
        ports.addPageAfter(null, version);
        continue;
      }
      const same = page.content === version.content && page.title === version.title && page.synopsis === version.synopsis && page.note === version.note;
      if (same) {
        writeKept(withoutKeptVersion(readKept(), projectId, version.id));
        continue;
      }
      const server = { ...toRaw(page), children: [], parent: null } as ProjectFile;
      page.title = version.title;
      page.content = version.content;
      page.synopsis = version.synopsis;
      page.note = version.note;
      page.dirty = true;
      noteChange(page);
      enterConflict(page, server);
    }
  }

  let syncing: Promise<void> | null = null;

  /** One synchronisation step; ticks never overlap, so two saves of one page never race. */
  async function syncProjectToCloud(force = false): Promise<void> {
    if (syncing && !force) return;
    const previous = syncing;
    const step = (async () => {
      if (previous) await previous.catch(() => undefined);
      await syncStep(force);
    })();
    syncing = step;
    try {
      await step;
    } finally {
      if (syncing === step) syncing = null;
    }
  }

  async function syncStep(force: boolean): Promise<void> {
    if (!ports.canSave()) return;
    if (force) {
      // the forced saves below send the open project's state at once; a save waiting for
      // another project is sent for that one first
      for (const debounce of [settingsDebounce, dataDebounce]) {
        if (!debounce) continue;
        if (debounce.isFor(state.projectId)) debounce.cancel();
        else await debounce.flush();
      }
    }
    const settingsHash = computeUserProjectSettingsHash();
    if ((force || settingsHash !== state.lastUserProjectSettingsHash) && state.loadedUserSettings) {
      state.lastUserProjectSettingsHash = settingsHash;
      if (force) await guarded(() => tracked('settings', saveUserProjectSettingsToCloud()));
      else {
        setBrowserWindowLeaveDialog(true);
        getSaveUserProjectSettingsDebounce()();
      }
    }
    const dataHash = computerProjectDataHash();
    if (force || dataHash !== state.lastProjectDataHash) {
      state.lastProjectDataHash = dataHash;
      if (force) await guarded(() => tracked('data', saveProjectDataToCloud()));
      else {
        setBrowserWindowLeaveDialog(true);
        getSaveProjectDataDebounce()();
      }
    }
    const waiting = pagesInConflict();
    const dirty = ports.getDirtyFiles().filter((page) => !waiting.has(page.id));
    if (dirty.length) await guarded(() => saveDirtyFilesToCloud(dirty));
  }

  async function saveProjectToCloud(): Promise<void> {
    const user = signedIn();
    if (!user) return;
    await withIndicator(() => ports.api.uploadProject(user, ports.getProject()));
  }

  async function loadFileFromCloud(fileId: string): Promise<void> {
    const user = signedIn();
    if (!user || !state.projectId || !state.projectSettings.syncToCloud) return;
    const page = ports.getFile(fileId);
    if (!page || page.dirty) return;
    const asked = pageVersion(page);
    let fetched: ProjectFile;
    try {
      fetched = await ports.api.getProjectFile(user, state.projectId, fileId);
    } catch {
      return; // the client has shown its notification
    }
    // an edit or a save since the read began makes the answer older than the page
    if (page.dirty || !sameVersion(asked, pageVersion(page))) return;
    if ((page.parentId ?? null) !== (fetched.parentId ?? null) || page.order !== fetched.order) return;
    takeCloudCopy(page, fetched);
  }

  async function pingProject(): Promise<void> {
    const user = signedIn();
    if (user && state.projectId) await ports.api.pingProject(user, state.projectId);
  }

  async function downloadCloudProject(projectId: string): Promise<void> {
    const user = ports.currentUser();
    if (!user) return;
    const record = await ports.api.getProject(user, projectId);
    const text = serializeNodes(record);
    if (ports.desktop()) {
      const path = await ports.pickSavePath({
        filters: [{ name: 'Tolvane Project File', extensions: ['tolva'] }],
        defaultPath: `${toSafeFileName(record.projectName ?? '')}.tolva`,
      });
      if (path) await ports.writeTextFileAt(path, text);
    } else {
      ports.download(text, `${toSafeFileName(record.projectName ?? '')}.json`, 'application/json');
    }
  }

  async function downloadCloudProjectAsZip(projectId: string): Promise<void> {
    const user = ports.currentUser();
    if (!user) return;
    const archive = await ports.api.downloadProjectZip(user, projectId);
    const bytes = archive instanceof Blob ? new Uint8Array(await archive.arrayBuffer()) : new Uint8Array(archive);
    if (ports.desktop()) {
      const path = await ports.pickSavePath({ filters: [{ name: 'Zip Archive', extensions: ['zip'] }], defaultPath: `${toSafeFileName(state.projectName ?? '')}.zip` });
      if (!path) return;
      await ports.writeBinaryFileAt(path, bytes);
    } else {
      ports.download(bytes, `${toSafeFileName(state.projectName ?? '')}.zip`, 'application/zip');
    }
    ports.notify('positive', 'Project downloaded successfully');
  }

  async function deleteCloudProject(projectId: string): Promise<void> {
    const user = ports.currentUser();
    if (user) await ports.api.deleteProject(user, projectId);
  }

  return {
    syncProjectToCloud,
    savesFailing,
    computeUserProjectSettingsHash,
    computerProjectDataHash,
    getSaveUserProjectSettingsDebounce,
    getSaveProjectDataDebounce,
    flushDebouncedSaves,
    saveUserProjectSettingsToCloud,
    saveProjectDataToCloud,
    saveDirtyFilesToCloud,
    saveProjectFiles,
    applyFileEtags,
    saveProjectToCloud,
    loadFileFromCloud,
    restoreKeptVersions,
    pingProject,
    downloadCloudProject,
    downloadCloudProjectAsZip,
    deleteCloudProject,
    setBrowserWindowLeaveDialog,
    setBrowserWindowLeaveDialogIfNotSet,
  };
}

/** The fields a page takes from its cloud copy; labels, settings, view and tree position stay local. */
export function takeCloudCopy(page: ProjectFile, fetched: ProjectFile): void {
  page.title = fetched.title;
  page.content = fetched.content;
  page.synopsis = fetched.synopsis;
  page.note = fetched.note;
  page.etag = fetched.etag;
  page.icon = fetched.icon;
  page.imageUrl = fetched.imageUrl;
  page.state = fetched.state;
}

/** The page as it travels: no runtime keys. */
function storedPage(page: ProjectFile): ProjectFile {
  const { children: _children, parent: _parent, dirty: _dirty, ...stored } = toRaw(page);
  return stored as ProjectFile;
}
