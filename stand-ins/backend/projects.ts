// Projects, pages and user settings with their version tags. A save made against an old tag is
// refused with 412, as is a page save of a page deleted before; a page batch is checked whole
// before anything of it is written.
import { HttpError } from '../lib/http.ts';
import { type BackendStore, type Json, type StoredProject, checkId, newEtag } from './store.ts';

export interface FileSaveRequest {
  id: string;
  requestType: 'Upsert' | 'Delete';
  file?: Json;
}

export interface FileChange {
  updatedFiles: string[];
  deletedFiles: string[];
}

const PROJECT_DATA_ORDER = ['etag', 'projectId', 'projectName', 'projectSettings', 'projectType', 'files', 'variables'];

function asRecord(value: unknown, what: string): Json {
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new HttpError(400, `${what} must be an object`);
  return value as Json;
}

function text(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** A stored tag of null accepts any save (nothing was tagged yet); otherwise the tags must match. */
function isStale(stored: unknown, sent: unknown): boolean {
  return typeof stored === 'string' && stored !== sent;
}

/** Pages as one flat list in pre-order: a page before its children, siblings by `order`. */
export function preorder(files: Json[]): Json[] {
  const byParent = new Map<string, Json[]>();
  for (const file of files) {
    const key = text(file.parentId) ?? '';
    byParent.set(key, [...(byParent.get(key) ?? []), file]);
  }
  const order = (f: Json) => (typeof f.order === 'number' ? f.order : 0);
  const out: Json[] = [];
  const emitted = new Set<Json>();
  const walk = (key: string) => {
    for (const file of [...(byParent.get(key) ?? [])].sort((a, b) => order(a) - order(b))) {
      if (emitted.has(file)) continue;
      emitted.add(file);
      out.push(file);
      walk(String(file.id));
    }
  };
  walk('');
  // pages whose parent is gone (or that form a loop) are kept, last, rather than lost
  for (const file of files) if (!emitted.has(file)) out.push(file);
  return out;
}

export function toProjectRecord(project: StoredProject): Json {
  const data: Json = {};
  const full: Json = { ...project.data, files: preorder(Object.values(project.files)) };
  for (const key of PROJECT_DATA_ORDER) if (key in full) data[key] = full[key];
  for (const key of Object.keys(full)) if (!(key in data)) data[key] = full[key];
  const record: Json = { projectName: project.projectName, projectId: project.projectId, data };
  if (project.userSettings) record.userSettings = project.userSettings;
  return record;
}

export class Projects {
  constructor(private readonly store: BackendStore) {}

  list(uid: string): Json[] {
    return this.store
      .listProjects(uid)
      .sort((a, b) => b.lastOpened.localeCompare(a.lastOpened))
      .map((p) => ({ projectId: p.projectId, projectName: p.projectName, lastOpened: p.lastOpened }));
  }

  /** Stores a whole uploaded ProjectRecord, replacing any earlier copy; its tags are kept as sent. */
  upload(uid: string, body: unknown): void {
    const record = asRecord(body, 'Project record');
    const data = asRecord(record.data, 'Project data');
    const projectId = checkId(String(record.projectId ?? data.projectId ?? ''), 'project id');
    const files: Record<string, Json> = {};
    for (const file of Array.isArray(data.files) ? data.files : []) {
      const page = asRecord(file, 'Page');
      if (typeof page.id !== 'string') throw new HttpError(400, 'Page without id');
      files[page.id] = page;
    }
    const rest = { ...data };
    delete rest.files;
    const userSettings = record.userSettings ? asRecord(record.userSettings, 'User settings') : null;
    this.store.saveProject(uid, {
      projectId,
      projectName: String(record.projectName ?? data.projectName ?? ''),
      lastOpened: new Date().toISOString(),
      data: { ...rest, projectId },
      userSettings,
      files,
    });
  }

  get(uid: string, projectId: string): Json {
    const project = this.store.requireProject(uid, projectId);
    project.lastOpened = new Date().toISOString();
    this.store.saveProject(uid, project);
    return toProjectRecord(project);
  }

  delete(uid: string, projectId: string): void {
    if (!this.store.deleteProject(uid, projectId)) throw new HttpError(404, 'Project not found');
  }

  getFile(uid: string, projectId: string, pageId: string): Json {
    const page = this.store.requireProject(uid, projectId).files[pageId];
    if (!page) throw new HttpError(404, 'Page not found');
    return page;
  }

  /** Applies a page batch; answers the new tags of the upserted pages and what changed. */
  saveFiles(uid: string, projectId: string, body: unknown): { etags: Json[]; change: FileChange } {
    const project = this.store.requireProject(uid, projectId);
    if (!Array.isArray(body)) throw new HttpError(400, 'A list of page saves is expected');
    const requests = body.map((item) => asRecord(item, 'Page save') as unknown as FileSaveRequest);
    for (const request of requests) {
      if (typeof request.id !== 'string' || !request.id) throw new HttpError(400, 'Page save without id');
      if (request.requestType !== 'Upsert' && request.requestType !== 'Delete') {
        throw new HttpError(400, `Unknown requestType ${String(request.requestType)}`);
      }
      if (request.requestType === 'Upsert') asRecord(request.file, 'Page');
      const stored = project.files[request.id];
      if (stored && request.file && isStale(stored.etag, request.file.etag)) {
        throw new HttpError(412, `Page ${request.id} was changed elsewhere`);
      }
      // a copy read before the page was deleted must not bring it back
      if (request.requestType === 'Upsert' && !stored && project.deletedFiles?.includes(request.id)) {
        throw new HttpError(412, `Page ${request.id} was deleted`);
      }
    }
    const etags: Json[] = [];
    const change: FileChange = { updatedFiles: [], deletedFiles: [] };
    for (const request of requests) {
      if (request.requestType === 'Delete') {
        delete project.files[request.id];
        project.deletedFiles = [...new Set([...(project.deletedFiles ?? []), request.id])];
        change.deletedFiles.push(request.id);
        continue;
      }
      const etag = newEtag();
      project.files[request.id] = { ...(request.file as Json), id: request.id, etag };
      etags.push({ id: request.id, etag });
      change.updatedFiles.push(request.id);
    }
    project.lastOpened = new Date().toISOString();
    this.store.saveProject(uid, project);
    return { etags, change };
  }

  saveUserSettings(uid: string, projectId: string, body: unknown): { etag: string } {
    const project = this.store.requireProject(uid, projectId);
    const settings = asRecord(body, 'User settings');
    if (isStale(project.userSettings?.etag, settings.etag)) {
      throw new HttpError(412, 'User settings were changed elsewhere');
    }
    const etag = newEtag();
    project.userSettings = { ...settings, etag };
    this.store.saveProject(uid, project);
    return { etag };
  }

  /** The project data carries no tag, so it cannot be checked for conflicts; each save gets a new tag. */
  saveProjectData(uid: string, projectId: string, body: unknown): { etag: string } {
    const project = this.store.requireProject(uid, projectId);
    const data = { ...asRecord(body, 'Project data') };
    delete data.files;
    const etag = newEtag();
    project.data = { ...data, etag, projectId };
    if (typeof data.projectName === 'string') project.projectName = data.projectName;
    this.store.saveProject(uid, project);
    return { etag };
  }

  ping(uid: string, projectId: string): void {
    const project = this.store.requireProject(uid, projectId);
    project.lastOpened = new Date().toISOString();
    this.store.saveProject(uid, project);
  }
}
