// Pages whose cloud save was refused because another device saved them first. Until the writer
// decides, the unsaved text is kept in local storage, so that a reload loses nothing.
import type { ProjectFile } from './types';

export const SAVE_CONFLICTS_KEY = 'unsaved-conflicting-pages';

/** The writer's text of one page, as it was when its save was refused. */
export interface KeptVersion {
  id: string;
  title: string;
  content: string;
  synopsis: string;
  note: string;
  /** The page's tag when it was refused. */
  etag: string | null;
}

/** Project id → page id → the kept version. */
export type KeptVersions = Record<string, Record<string, KeptVersion>>;

export const MY_VERSION_SUFFIX = ' (my version)';

/** The writer's way out: save over the other version, take it and keep mine as a new page, or wait. */
export type ConflictChoice = 'mine' | 'theirs' | 'later';

export function keptVersionOf(page: Pick<ProjectFile, 'id' | 'title' | 'content' | 'synopsis' | 'note' | 'etag'> | KeptVersion): KeptVersion {
  return {
    id: page.id,
    title: page.title ?? '',
    content: page.content ?? '',
    synopsis: page.synopsis ?? '',
    note: page.note ?? '',
    etag: page.etag ?? null,
  };
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function isKeptVersion(v: unknown): v is KeptVersion {
  return isRecord(v) && isText(v.id) && isText(v.title) && isText(v.content) && isText(v.synopsis) && isText(v.note) && (v.etag === null || isText(v.etag));
}

/** The object a stored text holds; null for no text, a text that is not JSON, or JSON that is no object. */
export function storedObject(text: string | null): Record<string, unknown> | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

/** Reads the stored text; anything that is not a kept version is left out. */
export function parseKeptVersions(text: string | null): KeptVersions {
  const value = storedObject(text);
  if (!value) return {};
  const out: KeptVersions = {};
  for (const [projectId, pages] of Object.entries(value)) {
    if (!isRecord(pages)) continue;
    const kept = Object.entries(pages).filter(([id, version]) => isKeptVersion(version) && version.id === id);
    if (kept.length) out[projectId] = Object.fromEntries(kept) as Record<string, KeptVersion>;
  }
  return out;
}

export function withKeptVersion(all: KeptVersions, projectId: string, version: KeptVersion): KeptVersions {
  return { ...all, [projectId]: { ...all[projectId], [version.id]: version } };
}

export function withoutKeptVersion(all: KeptVersions, projectId: string, pageId: string): KeptVersions {
  const pages = { ...all[projectId] };
  delete pages[pageId];
  const out = { ...all };
  if (Object.keys(pages).length) out[projectId] = pages;
  else delete out[projectId];
  return out;
}

export function keptVersionsOf(all: KeptVersions, projectId: string): KeptVersion[] {
  return Object.values(all[projectId] ?? {});
}
