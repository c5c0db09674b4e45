// Actions of the store "files" that change the page tree: add, clone, move and reorder pages,
// the trash bin, labels, state, summary, image, settings, pinned prompts and the variables.
// Every changed page is marked with setDirty.
import { toRaw } from 'vue';
import type { ColoredLabel, ProjectFile, ProjectFileSettings } from '../../lib/types';
import { createDocumentNode, createTrashBinNode, flattenNodes, TRASH_BIN_ID } from '../../lib/pageTree';
import type { FileSaveRequest } from '../../services/backend';
import { noteChange } from './changes';
import type { FilesState } from './state';

export const MAX_ANCESTORS = 5;
const TRASH_RETENTION_MS = 14 * 24 * 60 * 60 * 1000;

export type NotifyKind = 'positive' | 'negative' | 'warning' | 'info';

export interface TreeOperationPorts {
  notify(kind: NotifyKind, message: string): void;
  /** Sends page saves or deletions of a cloud project; does nothing for a local one. */
  saveProjectFiles(requests: FileSaveRequest[]): Promise<unknown>;
  /** The prompt engine's default page template, whose settings new pages take. */
  defaultFileTemplate(): ProjectFile | null | undefined;
  /** Arms the browser's leave guard once something is unsaved. */
  armLeaveGuard(): void;
  now(): number;
}

export interface TreeReads {
  getFile(id: string): ProjectFile | null | undefined;
  getAllFileParents(page: ProjectFile | null | undefined): ProjectFile[];
  initialiseParents(list: ProjectFile[], parent: ProjectFile | null): void;
}

interface PageText {
  id?: string;
  title: string;
  content: string;
  synopsis: string;
  note: string;
}

interface PinnablePrompt {
  id: string;
}

const settingsKeys = [
  'fontType',
  'fontSize',
  'editorType',
  'windowWidth',
  'childLevel1Icon',
  'childLevel2Icon',
  'childLevel3Icon',
  'contextType',
] as const;

const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;
const isTrashBin = (page: ProjectFile) => page.id === TRASH_BIN_ID;

/**
 * A page keeps its own copy of a list entry: sharing the list's object would let a colour change in
 * the settings recolour the page unseen, with the page not marked unsaved and never saved so.
 */
export function pageEntry(entry: ColoredLabel): ColoredLabel;
export function pageEntry(entry: ColoredLabel | null): ColoredLabel | null;
export function pageEntry(entry: ColoredLabel | null): ColoredLabel | null {
  return entry ? { ...toRaw(entry) } : null;
}

export function createTreeOperations(state: FilesState, read: TreeReads, ports: TreeOperationPorts) {
  function setDirty(page?: ProjectFile | null): void {
    if (!page) return;
    page.dirty = true;
    noteChange(page);
    ports.armLeaveGuard();
  }

  // the bin is kept last: looked for from the end, in the plain list, so that a large project's
  // pages are not each wrapped for reactivity on the way
  function trashBinIndex(): number {
    return toRaw(state.files).findLastIndex(isTrashBin);
  }

  function trashBin(): ProjectFile | undefined {
    const index = trashBinIndex();
    return index >= 0 ? state.files[index] : undefined;
  }

  function parentOf(page: ProjectFile): ProjectFile | null {
    if (page.parent) return page.parent;
    return page.parentId ? (read.getFile(page.parentId) ?? null) : null;
  }

  function siblingsOf(page: ProjectFile): ProjectFile[] {
    const parent = parentOf(page);
    return parent ? parent.children : state.files;
  }

  function takeOut(page: ProjectFile): ProjectFile[] {
    const list = siblingsOf(page);
    const index = list.indexOf(page);
    if (index >= 0) list.splice(index, 1);
    return list;
  }

  function refreshOrders(list: ProjectFile[]): void {
    const binIndex = list.findIndex(isTrashBin);
    const bin = binIndex >= 0 ? list.splice(binIndex, 1)[0] : null;
    list.forEach((page, index) => {
      if (page.order !== index) {
        page.order = index;
        setDirty(page);
      }
    });
    if (bin) {
      list.push(bin);
      if (bin.order !== list.length - 1) {
        bin.order = list.length - 1;
        setDirty(bin);
      }
    }
  }

  function setOrder(page: ProjectFile, index: number): void {
    const list = siblingsOf(page);
    const current = list.indexOf(page);
    if (current === index) return;
    if (current >= 0) list.splice(current, 1);
    list.splice(index, 0, page);
  }

  function checkCanHaveChildren(page: ProjectFile): boolean {
    return read.getAllFileParents(page).length < MAX_ANCESTORS;
  }

  function checkCanDrop(page: ProjectFile, target: ProjectFile): boolean {
    if (page === target) return false;
    const ancestors = read.getAllFileParents(target);
    if (ancestors.includes(page)) return false;
    return ancestors.length < MAX_ANCESTORS;
  }

  function updateFileSettings(page: ProjectFile, partial: Partial<ProjectFileSettings>): void {
    if (!page.settings) {
      page.settings = {};
      setDirty(page);
    }
    const settings = page.settings as Record<string, unknown>;
    for (const key of settingsKeys) {
      if (partial[key] !== undefined) {
        settings[key] = partial[key];
        setDirty(page);
      }
    }
  }

  function setParent(page: ProjectFile, newParentId: string | null, index?: number | null): void {
    if (page.isStatic) return;
    const targetId = newParentId || null;
    const currentId = page.parentId || null;
    const hasIndex = index !== undefined && index !== null;

    if (targetId === currentId) {
      if (hasIndex) setOrder(page, index);
      refreshOrders(siblingsOf(page));
      return;
    }

    const newParent = targetId ? read.getFile(targetId) : null;
    if (targetId && !newParent) {
      console.warn('[FileStore] Move to a missing parent ignored:', targetId);
      return;
    }
    // a page moved below itself would leave the tree together with its subtree
    if (newParent && (newParent === page || read.getAllFileParents(newParent).includes(page))) {
      console.warn('[FileStore] Move of a page below itself ignored:', page.id);
      return;
    }

    if (targetId === TRASH_BIN_ID) {
      page.deletedAt = ports.now();
      page.previousParentId = currentId;
    } else if (currentId === TRASH_BIN_ID) {
      // leaving the trash by a move: the page is no longer a trash entry
      page.deletedAt = null;
      page.previousParentId = null;
    }

    const parentContextType = newParent?.settings?.contextType;
    if (parentContextType && parentContextType.label !== page.settings?.contextType?.label) {
      updateFileSettings(page, { contextType: copy(parentContextType) });
    }

    refreshOrders(takeOut(page));
    const list = newParent ? newParent.children : state.files;
    if (hasIndex) list.splice(index, 0, page);
    else list.push(page);
    refreshOrders(list);

    page.parentId = targetId;
    page.parent = newParent ?? null;
    setDirty(page);
  }

  function setIconFromParentSettings(page: ProjectFile): void {
    if (!page.parent) return;
    const ancestors = read.getAllFileParents(page);
    const keys = ['childLevel1Icon', 'childLevel2Icon', 'childLevel3Icon'] as const;
    for (let level = 0; level < keys.length; level++) {
      const icon = ancestors[level]?.settings?.[keys[level]];
      if (icon) {
        page.icon = icon;
        setDirty(page);
        return;
      }
    }
  }

  async function addFile(title: string, parent?: ProjectFile | null, template?: ProjectFile | null): Promise<ProjectFile> {
    const page = createDocumentNode(title);
    setDirty(page);
    const source = template?.settings ?? parent?.settings ?? ports.defaultFileTemplate()?.settings;
    if (source) {
      const settings = copy(source);
      delete settings.childLevel1Icon;
      delete settings.childLevel2Icon;
      delete settings.childLevel3Icon;
      page.settings = settings;
    }
    if (template) {
      page.content = template.content;
      if (template.synopsis) page.synopsis = template.synopsis;
    }
    state.files.push(page);
    // the reactive list hands back its own proxy of the page; work on that one from here
    const added = state.files[state.files.length - 1];
    refreshOrders(state.files);
    if (parent) {
      setParent(added, parent.id);
      if (!parent.expanded) {
        parent.expanded = true;
        setDirty(parent);
      }
    }
    setIconFromParentSettings(added);
    setDirty(added);
    return added;
  }

  async function cloneFile(page: ProjectFile): Promise<ProjectFile> {
    const clone = createDocumentNode(`${page.title} (Copy)`);
    clone.content = page.content;
    clone.synopsis = page.synopsis;
    clone.note = page.note;
    clone.icon = page.icon;
    if (page.imageUrl !== undefined) clone.imageUrl = page.imageUrl;
    clone.view = page.view;
    if (page.settings) clone.settings = copy(page.settings);
    if (page.state) clone.state = copy(page.state);
    if (page.labels?.length) clone.labels = copy(page.labels);
    const list = siblingsOf(page);
    const index = list.indexOf(page);
    if (index >= 0) list.splice(index + 1, 0, clone);
    else list.push(clone);
    const placed = list[index >= 0 ? index + 1 : list.length - 1];
    placed.parentId = page.parentId;
    placed.parent = parentOf(page);
    refreshOrders(list);
    setDirty(placed);
    ports.notify('positive', `"${page.title}" has been cloned.`);
    return placed;
  }

  /** A new page with the text, and the icon of the page it stands beside. */
  function pageWithText(text: PageText, beside: ProjectFile | null): ProjectFile {
    const page = createDocumentNode(text.title);
    if (text.id) page.id = text.id;
    page.content = text.content;
    page.synopsis = text.synopsis;
    page.note = text.note;
    if (beside?.icon !== undefined) page.icon = beside.icon;
    return page;
  }

  /**
   * Puts a page with the given text right after another page (or at the end of the root list):
   * where the writer's own version of a page goes when the other version is taken.
   */
  function addPageAfter(anchor: ProjectFile | null, text: PageText): ProjectFile {
    const page = pageWithText(text, anchor);
    const list = anchor ? siblingsOf(anchor) : state.files;
    const index = anchor ? list.indexOf(anchor) : -1;
    if (index >= 0) list.splice(index + 1, 0, page);
    else list.push(page);
    const placed = list[index >= 0 ? index + 1 : list.length - 1];
    placed.parentId = anchor?.parentId ?? null;
    placed.parent = anchor ? parentOf(anchor) : null;
    refreshOrders(list);
    setDirty(placed);
    return placed;
  }

  function ensureTrashBinExists(): ProjectFile {
    const index = trashBinIndex();
    if (index >= 0) {
      if (index !== state.files.length - 1) state.files.push(...state.files.splice(index, 1));
      return state.files[state.files.length - 1];
    }
    // only the new bin needs its links: the pages already have theirs
    const made = createTrashBinNode();
    read.initialiseParents([made], null);
    state.files.push(made);
    const bin = state.files[state.files.length - 1];
    setDirty(bin);
    return bin;
  }

  function removeFile(id: string): void {
    const page = read.getFile(id);
    if (!page || page.isStatic) return;
    const bin = ensureTrashBinExists();
    // already a trash entry: moving it again would record the bin as its previous parent
    if (page.parentId === TRASH_BIN_ID) return;
    page.deletedAt = ports.now();
    page.previousParentId = page.parentId || null;
    const old = takeOut(page);
    bin.children.push(page);
    page.parentId = TRASH_BIN_ID;
    page.parent = bin;
    setDirty(page);
    setDirty(bin);
    refreshOrders(old);
  }

  function restoreFile(id: string): void {
    const page = read.getFile(id);
    if (!page || !page.deletedAt) {
      ports.notify('warning', 'File is not in trash or cannot be restored.');
      return;
    }
    const bin = trashBin();
    if (!bin) {
      ports.notify('negative', 'Trash bin not found.');
      return;
    }
    takeOut(page);
    let target = page.previousParentId ? (read.getFile(page.previousParentId) ?? null) : null;
    if (target && (target === page || read.getAllFileParents(target).includes(page))) target = null;
    page.deletedAt = null;
    page.previousParentId = null;
    page.parentId = target ? target.id : null;
    page.parent = target;
    const list = target ? target.children : state.files;
    list.push(page);
    setDirty(page);
    setDirty(bin);
    refreshOrders(list);
    ports.notify('positive', `${page.title} has been restored.`);
  }

  /** Takes a page out of its sibling list without renumbering it: a deletion made on another device. */
  function takeOutOfTree(page: ProjectFile): void {
    takeOut(page);
  }

  /**
   * Puts a new page with the text where a page deleted on another device stands, in its place and
   * order (in the trash too), and takes that page out: no sibling changes.
   */
  function putInPlaceOf(gone: ProjectFile, text: PageText): ProjectFile {
    const page = pageWithText(text, gone);
    const list = siblingsOf(gone);
    const index = list.indexOf(gone);
    if (index >= 0) list.splice(index, 1, page);
    else list.push(page);
    const placed = list[index >= 0 ? index : list.length - 1];
    placed.order = gone.order;
    placed.parentId = gone.parentId ?? null;
    placed.parent = parentOf(gone);
    placed.deletedAt = gone.deletedAt ?? null;
    placed.previousParentId = gone.previousParentId ?? null;
    setDirty(placed);
    return placed;
  }

  const deleteRequest = (page: ProjectFile): FileSaveRequest => ({ id: page.id, requestType: 'Delete', file: page });

  /**
   * Pages deleted for good take their descendants with them, at the backend too: left there, they
   * would come back into the trash at every load. The open page among them is closed first, so
   * the editor never writes to a page that is gone.
   */
  function deleteForGood(pages: ProjectFile[]): FileSaveRequest[] {
    const gone = flattenNodes(pages);
    if (state.selectedFile && gone.includes(state.selectedFile)) state.selectedFile = null;
    return gone.map(deleteRequest);
  }

  async function permanentlyDeleteFile(id: string): Promise<void> {
    const page = read.getFile(id);
    if (!page || page.isStatic) return;
    const requests = deleteForGood([page]);
    const bin = trashBin();
    const index = bin ? bin.children.indexOf(page) : -1;
    if (bin && index >= 0) {
      bin.children.splice(index, 1);
      setDirty(bin);
    }
    await ports.saveProjectFiles(requests);
    ports.notify('positive', `${page.title} has been permanently deleted.`);
  }

  async function cleanupOldDeletedFiles(): Promise<void> {
    const bin = trashBin();
    if (!bin || !bin.children?.length) return;
    const cutoff = ports.now() - TRASH_RETENTION_MS;
    const old: ProjectFile[] = [];
    const rest: ProjectFile[] = [];
    for (const page of bin.children) (page.deletedAt && page.deletedAt < cutoff ? old : rest).push(page);
    if (old.length === 0) return;
    const requests = deleteForGood(old);
    bin.children.splice(0, bin.children.length, ...rest);
    setDirty(bin);
    await ports.saveProjectFiles(requests);
    console.log(`Cleaned up ${old.length} files older than 14 days from trash bin.`);
  }

  async function emptyTrash(): Promise<void> {
    const bin = trashBin();
    if (!bin || !bin.children?.length) {
      ports.notify('info', 'Trash bin is already empty.');
      return;
    }
    const requests = deleteForGood(bin.children);
    const removed = bin.children.splice(0, bin.children.length);
    setDirty(bin);
    await ports.saveProjectFiles(requests);
    const count = removed.length;
    ports.notify('positive', `${count} file${count === 1 ? '' : 's'} permanently deleted from trash.`);
  }

  function hasFileLabel(page: ProjectFile, label: ColoredLabel): boolean {
    return (page.labels ?? []).some((l) => l.label === label.label);
  }

  function toggleFileLabel(page: ProjectFile, label: ColoredLabel): void {
    if (!page.labels) page.labels = [];
    const index = page.labels.findIndex((l) => l.label === label.label);
    if (index >= 0) page.labels.splice(index, 1);
    else page.labels.push(pageEntry(label));
    setDirty(page);
  }

  function clearFileLabels(page: ProjectFile): void {
    page.labels = [];
    setDirty(page);
  }

  function setFileState(page: ProjectFile, value: ColoredLabel | null): void {
    page.state = pageEntry(value);
    setDirty(page);
  }

  function setFileSummary(page: ProjectFile, text: string): void {
    page.synopsis = text;
    setDirty(page);
  }

  function setFileImage(page: ProjectFile, url: string | null): void {
    if (url === null) delete page.imageUrl;
    else page.imageUrl = url;
    setDirty(page);
  }

  function stickyPrompt(prompt: PinnablePrompt, page: ProjectFile): void {
    page.settings ??= {};
    page.settings.stickyPrompts ??= [];
    page.settings.stickyPrompts.push(prompt.id);
    setDirty(page);
  }

  function unstickyPrompt(prompt: PinnablePrompt, page: ProjectFile): void {
    page.settings ??= {};
    const pinned = page.settings.stickyPrompts;
    if (!pinned) return;
    const index = pinned.indexOf(prompt.id);
    if (index >= 0) pinned.splice(index, 1);
    setDirty(page);
  }

  function isStickyPrompt(prompt: PinnablePrompt, page: ProjectFile): boolean {
    return page.settings?.stickyPrompts?.includes(prompt.id) ?? false;
  }

  function addVariable(): void {
    state.variables.push({ title: 'new variable', value: '' });
  }

  function removeVariable(index: number): void {
    state.variables.splice(index, 1);
  }

  return {
    setDirty,
    refreshOrders,
    setOrder,
    checkCanDrop,
    checkCanHaveChildren,
    setParent,
    addFile,
    setIconFromParentSettings,
    cloneFile,
    removeFile,
    restoreFile,
    permanentlyDeleteFile,
    cleanupOldDeletedFiles,
    emptyTrash,
    ensureTrashBinExists,
    addPageAfter,
    takeOutOfTree,
    putInPlaceOf,
    toggleFileLabel,
    hasFileLabel,
    clearFileLabels,
    setFileState,
    setFileSummary,
    setFileImage,
    updateFileSettings,
    stickyPrompt,
    unstickyPrompt,
    isStickyPrompt,
    addVariable,
    removeVariable,
  };
}
