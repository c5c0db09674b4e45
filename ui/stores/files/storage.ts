// The store's own records in local storage: the recent projects and history keys of the
// lifecycle, and the cloud synchronisation's kept versions and unsent deletions.
import { SAVE_CONFLICTS_KEY } from '../../lib/saveConflicts';
import { UNSENT_DELETIONS_KEY } from '../../lib/unsentDeletions';
import type { LifecyclePorts } from './lifecycle';
import type { CloudPorts } from './cloud';

export const lifecycleStorage: LifecyclePorts['storage'] = {
  get: (key) => window.localStorage.getItem(key),
  set: (key, value) => window.localStorage.setItem(key, value),
};

export const cloudStorage: Pick<CloudPorts, 'keptVersions' | 'unsentDeletions'> = {
  keptVersions: {
    read: () => window.localStorage.getItem(SAVE_CONFLICTS_KEY),
    write: (text) => window.localStorage.setItem(SAVE_CONFLICTS_KEY, text),
  },
  unsentDeletions: {
    read: () => window.localStorage.getItem(UNSENT_DELETIONS_KEY),
    write: (text) => window.localStorage.setItem(UNSENT_DELETIONS_KEY, text),
  },
};
