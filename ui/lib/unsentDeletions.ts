// Pages deleted for good whose deletion the backend has not confirmed yet. They are kept in local
// storage until it does, so that a refused deletion is sent again, also after a reload.

import { storedObject } from './saveConflicts';

export const UNSENT_DELETIONS_KEY = 'unsent-page-deletions';

/** Project id → the ids of its pages whose deletion waits for the backend. */
export type UnsentDeletions = Record<string, string[]>;

/** Reads the stored text; anything that is not a list of page ids is left out. */
export function parseUnsentDeletions(text: string | null): UnsentDeletions {
  const value = storedObject(text);
  if (!value) return {};
  const out: UnsentDeletions = {};
  for (const [projectId, ids] of Object.entries(value)) {
    if (!Array.isArray(ids)) continue;
    const pageIds = ids.filter((id): id is string => typeof id === 'string' && id !== '');
    if (pageIds.length) out[projectId] = [...new Set(pageIds)];
  }
  return out;
}

export function withDeletions(all: UnsentDeletions, projectId: string, ids: string[]): UnsentDeletions {
  return { ...all, [projectId]: [...new Set([...(all[projectId] ?? []), ...ids])] };
}

export function withoutDeletions(all: UnsentDeletions, projectId: string, ids: string[]): UnsentDeletions {
  const rest = (all[projectId] ?? []).filter((id) => !ids.includes(id));
  const out = { ...all };
  if (rest.length) out[projectId] = rest;
  else delete out[projectId];
  return out;
}
