// What the store "files" takes from the rest of the application: the other stores (prompts,
// editor, layout), the save-conflict dialog, the pack import, the shell and the backend. The
// composition root (ui/boot/composition.ts) fills these at start; a test installs plain objects.
import { portSlot } from '../lib/portSlot';
import type { ProjectData, ProjectFile, ProjectRecord } from '../lib/types';
import type { LifecyclePorts } from './files/lifecycle';
import type { TreeOperationPorts } from './files/operations';
import type { CloudPorts } from './files/cloud';

/** What the lifecycle's ports are built around: the store's own reads and tree operations. */
export type LifecycleReads = Pick<LifecyclePorts, 'cleanupOldDeletedFiles' | 'ensureTrashBinExists' | 'getDirtyFiles' | 'getFile'>;

/** What the cloud synchronisation's ports are built around. */
export interface CloudReads {
  addPageAfter: CloudPorts['addPageAfter'];
  takeOutOfTree: CloudPorts['takeOutOfTree'];
  putInPlaceOf: CloudPorts['putInPlaceOf'];
  getProjectData(short: boolean): Partial<ProjectData>;
  getProject(): ProjectRecord;
  getDirtyFiles(): ProjectFile[];
  getFile(id: string): ProjectFile | null | undefined;
  canSave(): boolean;
  forcedQuickSave(): void;
}

/** The cloud synchronisation's records in local storage: the store keeps those itself. */
export type StoredByFiles = 'keptVersions' | 'unsentDeletions';

export interface FilesPorts {
  /** Page deletions and the leave guard are the cloud synchronisation's: the store puts those in. */
  treeOperations(): Omit<TreeOperationPorts, 'saveProjectFiles' | 'armLeaveGuard'>;
  /** The optional parts (cloud, project hub, pack import) are put in by the store. */
  lifecycle(reads: LifecycleReads): Omit<LifecyclePorts, 'storage'>;
  cloud(reads: CloudReads): Omit<CloudPorts, StoredByFiles>;
  /** Installs the marketplace packs chosen for a new project. */
  importPacks(packIds: (number | string)[]): Promise<void>;
}

export const filesPorts = portSlot<FilesPorts>('Files');
