// Cloud synchronisation of the open project: change hashes decide whether settings or project data
// are sent, a debounce bounds how often, and the pages' dirty flags decide which pages go.
import { toRaw } from 'vue';
import type { ProjectData, ProjectFile, ProjectRecord, UserProjectSettings } from '../../lib/types';
import { md5Hex } from '../../lib/conversions';
import { TRASH_BIN_ID, serializeNodes } from '../../lib/pageTree';
import { toSafeFileName } from '../../lib/projectFile';
import type { FileEtag, FileSaveRequest, SignedInUser } from '../../services/backend';
import type { FilesState } from './state';
import { clearUnchanged, noteChange, noteSaveRunning, noteSaveStart, pageVersion, sameVersion, saveSettled, snapshotDirty } from './changes';
import { parseUnsentDeletions, withDeletions, withoutDeletions } from '../../lib/unsentDeletions';
import { flattenNodes } from '../../lib/pageTree';
import {
  keptVersionOf,
  keptVersionsOf,
  MY_VERSION_SUFFIX,
  parseKeptVersions,
  withKeptVersion,
  withoutKeptVersion,
  type ConflictChoice,
  type KeptVersion,
} from '../../lib/saveConflicts';

export const SETTINGS_DEBOUNCE_MS = 5000;

type SavedPart = 'settings' | 'data' | 'pages' | 'deletions';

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
  /**
   * Resolves in a later task, so that the writer's keys and the frames they draw come between
   * the steps of a periodic save; absent, the steps follow one another at once.
   */
  nextTask?(): Promise<void>;
  /** Asks the writer what to do with a page whose save another device's save refused. */
  askConflict(title: string): Promise<ConflictChoice>;
  /** Where the writer's text of refused pages waits for a decision, across reloads. */
  keptVersions: { read(): string | null; write(text: string): void };
  /** Puts a new page with the text after the anchor (or at the end of the root list). */
  addPageAfter(anchor: ProjectFile | null, text: KeptVersion): ProjectFile;
  /** Takes a page (with its descendants) out of the tree, leaving its siblings' order as it is. */
  takeOutOfTree(page: ProjectFile): void;
  /** Puts a new page with the text in the place and order of a page, which leaves the tree. */
  putInPlaceOf(page: ProjectFile, text: KeptVersion): ProjectFile;
  /** Where deletions for good wait until the backend has confirmed them, across reloads. */
  unsentDeletions: { read(): string | null; write(text: string): void };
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

/** A record kept in local storage, read through its parser; a failed write is logged, not thrown. */
function keptRecord<T>(store: { read(): string | null; write(text: string): void }, parse: (text: string | null) => T, what: string) {
  return {
    read: (): T => parse(store.read()),
    write(all: T): void {
      try {
        store.write(JSON.stringify(all));
      } catch (error) {
        console.error(`[FileStore] Keeping ${what} failed:`, error);
      }
    },
  };
}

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
  const failing = new Set<SavedPart>();
  let failingProject: string | null = null;
  function markFailing(part: SavedPart): void {
    if (failingProject !== state.projectId) failing.clear();
    failingProject = state.projectId;
    failing.add(part);
  }

  function tracked(part: SavedPart, save: Promise<void>): Promise<void> {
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

  /** The pages of the tree, or else the pages that were sent, take their new tags. */
  function applyFileEtags(etags: FileEtag[], sent: ProjectFile[] = []): void {
    for (const { id, etag } of etags) {
      const page = ports.getFile(id) ?? sent.find((p) => p.id === id);
      if (page) page.etag = etag;
    }
  }

  /** The page a request is about: a page deleted for good has left the tree, its request holds it. */
  function pageOf(request: FileSaveRequest): ProjectFile | null {
    return ports.getFile(request.id) ?? (request.requestType === 'Delete' ? (request.file as ProjectFile) : null);
  }

  /** The request as sent: with the tag its page holds when it goes, after that page's earlier save. */
  function withCurrentTag(request: FileSaveRequest, page: ProjectFile | null): FileSaveRequest {
    if (!page || request.file === page) return request;
    return { ...request, file: { ...request.file, etag: page.etag } };
  }

  async function saveProjectFiles(requests: FileSaveRequest[]): Promise<FileEtag[] | undefined> {
    const user = signedIn();
    if (!user || !state.projectId || !state.projectSettings.syncToCloud) return undefined;
    const projectId = state.projectId;
    const pages = requests.map(pageOf);
    const deleted = requests.filter((r) => r.requestType === 'Delete').map((r) => r.file as ProjectFile);
    noteDeletions(projectId, deleted);
    // a page's requests reach the backend in the order they were made: each waits for the one before
    const earlier = pages.map((page) => (page ? saveSettled(page) : undefined));
    for (const page of pages) if (page) noteSaveStart(page);
    const save = withIndicator(async () => {
      await Promise.all(earlier);
      try {
        const etags = await ports.api.saveProjectFiles(user, projectId, requests.map((r, i) => withCurrentTag(r, pages[i])));
        applyFileEtags(etags, pages.filter((page): page is ProjectFile => !!page));
        confirmDeletions(projectId, deleted);
        return etags;
      } catch (error) {
        // a refused deletion is sent again at the next tick, and the writer is told until it goes
        if (deleted.length) markFailing('deletions');
        throw error;
      } finally {
        for (const page of deleted) sendingDeletions.delete(page.id);
      }
    });
    for (const page of pages) if (page) noteSaveRunning(page, save);
    return save;
  }

  // ---------------------------------------------------------------------------
  // Deletions for good wait in local storage until the backend confirms them: a refused one is sent
  // again at the next tick, also after a reload, and its page stays out of the tree meanwhile.

  /** Page id → the deleted page, for the open project. */
  const unsent = new Map<string, ProjectFile>();
  let unsentProject: string | null = null;
  const sendingDeletions = new Set<string>();

  const { read: readUnsent, write: writeUnsent } = keptRecord(ports.unsentDeletions, parseUnsentDeletions, 'the deletion');

  function unsentOf(projectId: string): Map<string, ProjectFile> {
    if (unsentProject !== projectId) unsent.clear();
    unsentProject = projectId;
    return unsent;
  }

  function noteDeletions(projectId: string, pages: ProjectFile[]): void {
    if (!pages.length) return;
    const waiting = unsentOf(projectId);
    for (const page of pages) {
      waiting.set(page.id, page);
      sendingDeletions.add(page.id);
    }
    writeUnsent(withDeletions(readUnsent(), projectId, pages.map((p) => p.id)));
  }

  function confirmDeletions(projectId: string, pages: ProjectFile[]): void {
    if (!pages.length) return;
    const ids = pages.map((p) => p.id);
    if (unsentProject === projectId) for (const id of ids) unsent.delete(id);
    writeUnsent(withoutDeletions(readUnsent(), projectId, ids));
    if (unsentProject === projectId && unsent.size === 0) failing.delete('deletions');
  }

  /** The deleted pages of the open project that wait to be sent again. */
  function deletionsToRetry(): ProjectFile[] {
    if (!state.projectId || unsentProject !== state.projectId) return [];
    return [...unsent.values()].filter((page) => !sendingDeletions.has(page.id));
  }

  async function retryDeletions(pages: ProjectFile[]): Promise<void> {
    try {
      await saveProjectFiles(pages.map((page) => ({ id: page.id, requestType: 'Delete', file: page })));
    } catch (error) {
      console.error('Failed to delete pages', error);
      if ((error as { status?: unknown }).status === 412) await retagDeletions(pages);
    }
  }

  /**
   * A deletion refused for an old tag: the page was saved elsewhere after this copy last read it.
   * The writer deleted it for good, so the deletion goes again with the backend's tag; a page the
   * backend no longer holds is deleted already.
   */
  async function retagDeletions(pages: ProjectFile[]): Promise<void> {
    const user = signedIn();
    const projectId = state.projectId;
    if (!user || !projectId) return;
    for (const page of pages) {
      try {
        page.etag = (await ports.api.getProjectFile(user, projectId, page.id)).etag;
      } catch (error) {
        if ((error as { status?: unknown }).status === 404) confirmDeletions(projectId, [page]);
      }
    }
  }

  /** After a cloud project is loaded: the pages whose deletion waits leave the tree again. */
  function restoreUnsentDeletions(): void {
    const projectId = state.projectId;
    if (!projectId || !state.projectSettings.syncToCloud) return;
    loadedFromBackend = new Set(flattenNodes(state.files).map((page) => page.id));
    const waiting = unsentOf(projectId);
    const ids = readUnsent()[projectId] ?? [];
    const loaded = ids.map((id) => ports.getFile(id));
    const gone: string[] = [];
    ids.forEach((id, index) => {
      const page = loaded[index];
      if (page) waiting.set(id, page);
      else if (!waiting.has(id)) gone.push(id); // the backend holds it no more
    });
    for (const page of loaded) {
      if (!page) continue;
      closeIfOpenOrBelow(page);
      if (!page.parent || !loaded.includes(page.parent)) ports.takeOutOfTree(page);
    }
    if (gone.length) writeUnsent(withoutDeletions(readUnsent(), projectId, gone));
  }

  function closeIfOpenOrBelow(page: ProjectFile): void {
    for (let open = state.selectedFile; open; open = open.parent ?? null) {
      if (open === page) {
        state.selectedFile = null;
        return;
      }
    }
  }

  // ---------------------------------------------------------------------------
  // Pages another device deleted for good leave this tree; unsaved text stays here as a new page.

  /** Ids of pages the backend said it deleted: a refused save of one is no conflict to ask about. */
  const deletedElsewhere = new Set<string>();
  /** Ids of the pages the open project had when it was loaded. */
  let loadedFromBackend = new Set<string>();

  /** Whether the backend held the page once: it came with the project or a save of it went through. */
  function heldByBackend(page: ProjectFile): boolean {
    return !!page.etag || loadedFromBackend.has(page.id);
  }

  function takeServerDeletions(ids: string[]): void {
    const listed = ids.map((id) => ports.getFile(id)).filter((page): page is ProjectFile => !!page);
    for (const id of ids) deletedElsewhere.add(id);
    // a page's descendants leave the tree with it
    const below = (page: ProjectFile) => {
      for (let parent = page.parent; parent; parent = parent.parent) if (listed.includes(parent)) return true;
      return false;
    };
    const tops = listed.filter((page) => !below(page));
    for (const top of tops) {
      const gone = flattenNodes([top]);
      for (const page of gone) {
        conflicts.delete(page.id);
        closeIfOpenOrBelow(page);
      }
      // unsaved text comes back as new pages, the first in the place of the page that left
      let placed: ProjectFile | null = null;
      for (const page of gone.filter((p) => p.dirty)) {
        placed = placed ? keepAsNewPage(page, placed) : keepAsNewPage(page, top, MY_VERSION_SUFFIX, true);
      }
      if (!placed) ports.takeOutOfTree(top);
    }
  }

  /** The writer's text of a page as a new page after the anchor (or in its place), kept until it is saved. */
  function keepAsNewPage(page: ProjectFile | KeptVersion, anchor: ProjectFile | null, suffix = MY_VERSION_SUFFIX, inPlace = false): ProjectFile {
    const mine = keptVersionOf(page);
    const text = { ...mine, id: '', title: `${mine.title}${suffix}`, etag: null };
    const copy = inPlace && anchor ? ports.putInPlaceOf(anchor, text) : ports.addPageAfter(anchor, text);
    const projectId = state.projectId;
    if (projectId) writeKept(withKeptVersion(withoutKeptVersion(readKept(), projectId, page.id), projectId, keptVersionOf(copy)));
    return copy;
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

  const { read: readKept, write: writeKept } = keptRecord(ports.keptVersions, parseKeptVersions, 'the unsaved text');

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

  /**
   * Which pages of a refused batch another device saved first; the others go at the next tick.
   * When none was, the backend refused the batch for a reason of its own: each page is the
   * writer's to decide, so that it is not sent again and again.
   */
  async function findConflicts(pages: ProjectFile[]): Promise<void> {
    const user = signedIn();
    const projectId = state.projectId;
    if (!user || !projectId) return;
    const refused: [ProjectFile, ProjectFile][] = [];
    let binSavedElsewhere = false;
    for (const page of pages) {
      if (conflicts.has(page.id) || deletedElsewhere.has(page.id)) continue;
      let server: ProjectFile;
      try {
        server = await ports.api.getProjectFile(user, projectId, page.id);
      } catch (error) {
        // a page saved before that the backend no longer holds was deleted elsewhere (a new page is
        // simply not there yet); other failures: the next tick tries again
        const gone = (error as { status?: unknown }).status === 404 && heldByBackend(page) && !page.isStatic;
        if (gone && state.projectId === projectId) takeServerDeletions([page.id]);
        continue;
      }
      if (state.projectId !== projectId) return;
      // the trash bin holds no text of the writer: this device's record goes with the new tag
      if (page.isTrashBin || page.id === TRASH_BIN_ID) {
        binSavedElsewhere ||= (server.etag ?? null) !== (page.etag ?? null);
        page.etag = server.etag;
        continue;
      }
      refused.push([page, server]);
    }
    const changed = refused.filter(([page, server]) => (server.etag ?? null) !== (page.etag ?? null));
    // the bin was what another device saved first: the rest of the batch goes at the next tick
    if (!changed.length && binSavedElsewhere) return;
    for (const [page, server] of changed.length ? changed : refused) enterConflict(page, server);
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
    keepAsNewPage(page, page);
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
        // deleted since: a page of its own, which the backend takes as new
        keepAsNewPage(version, null, '');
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
    // a periodic save spreads its steps over tasks, since together they held up the writer's
    // typing in a long page; a forced one runs at once (it may be the last thing the page does)
    const projectId = state.projectId;
    // false when another project was opened meanwhile: its own load saved this one
    const pause = async () => {
      if (!force) await ports.nextTask?.();
      return state.projectId === projectId;
    };
    const settingsHash = computeUserProjectSettingsHash();
    if ((force || settingsHash !== state.lastUserProjectSettingsHash) && state.loadedUserSettings) {
      state.lastUserProjectSettingsHash = settingsHash;
      if (force) await guarded(() => tracked('settings', saveUserProjectSettingsToCloud()));
      else {
        setBrowserWindowLeaveDialog(true);
        getSaveUserProjectSettingsDebounce()();
      }
    }
    if (!(await pause())) return;
    const dataHash = computerProjectDataHash();
    if (force || dataHash !== state.lastProjectDataHash) {
      state.lastProjectDataHash = dataHash;
      if (force) await guarded(() => tracked('data', saveProjectDataToCloud()));
      else {
        setBrowserWindowLeaveDialog(true);
        getSaveProjectDataDebounce()();
      }
    }
    if (!(await pause())) return;
    const waiting = pagesInConflict();
    const dirty = ports.getDirtyFiles().filter((page) => !waiting.has(page.id));
    if (dirty.length) await guarded(() => saveDirtyFilesToCloud(dirty));
    const deleted = deletionsToRetry();
    if (deleted.length) await guarded(() => retryDeletions(deleted));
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
    restoreUnsentDeletions,
    takeServerDeletions,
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
