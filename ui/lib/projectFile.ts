// The stored forms of a project: `ProjectData` and `ProjectRecord` (the local ".tolva" file),
// built in their fixed key order, and the check of a record read from outside.
import type { ProjectData, ProjectFile, ProjectRecord, ProjectSettings, ProjectVariable, UserProjectSettings } from './types';

export const PROJECT_FILE_FILTER = { name: 'Tolvane Project File', extensions: ['tolva'] };

export interface ProjectDataSource {
  etag: string | null;
  projectId: string | null;
  projectName: string | null;
  projectSettings: ProjectSettings;
  projectType: string | null;
  variables: ProjectVariable[];
}

/** The data part; `files` is the flat pre-order page list. Without etag and files when `short`. */
export function buildProjectData(source: ProjectDataSource, files: ProjectFile[], short = false): ProjectData {
  const data: Record<string, unknown> = {};
  if (!short) data.etag = source.etag;
  data.projectId = source.projectId;
  data.projectName = source.projectName;
  data.projectSettings = source.projectSettings;
  data.projectType = source.projectType;
  if (!short) data.files = files;
  data.variables = source.variables;
  return data as unknown as ProjectData;
}

export function buildProjectRecord(
  projectName: string | null,
  projectId: string | null,
  data: ProjectData,
  userSettings: UserProjectSettings | null | undefined,
): ProjectRecord {
  return { projectName, projectId, data, userSettings };
}

export class ProjectFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ProjectFileError';
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Checks a parsed record before anything of it is used: a project record with a data part,
 * pages with text ids, variables as records. Unknown keys are kept.
 */
export function checkProjectRecord(value: unknown): ProjectRecord {
  if (!isObject(value)) throw new ProjectFileError('The project file holds no project record.');
  const data = value.data;
  if (!isObject(data)) throw new ProjectFileError('The project file has no project data.');
  if (data.files !== undefined && data.files !== null) {
    if (!Array.isArray(data.files)) throw new ProjectFileError('The project pages are not a list.');
    for (const file of data.files) {
      if (!isObject(file) || typeof file.id !== 'string' || file.id === '') {
        throw new ProjectFileError('A project page has no id.');
      }
      if (file.title !== undefined && typeof file.title !== 'string') {
        throw new ProjectFileError(`The page ${file.id} has an invalid title.`);
      }
      if (file.parentId !== undefined && file.parentId !== null && typeof file.parentId !== 'string') {
        throw new ProjectFileError(`The page ${file.id} has an invalid parent.`);
      }
    }
  }
  if (data.variables !== undefined && data.variables !== null) {
    if (!Array.isArray(data.variables) || !data.variables.every(isObject)) {
      throw new ProjectFileError('The project variables are not a list of records.');
    }
  }
  if (data.projectSettings !== undefined && data.projectSettings !== null && !isObject(data.projectSettings)) {
    throw new ProjectFileError('The project settings are not a record.');
  }
  if (value.userSettings !== undefined && value.userSettings !== null && !isObject(value.userSettings)) {
    throw new ProjectFileError('The user settings are not a record.');
  }
  return value as unknown as ProjectRecord;
}

/** Letters and digits kept, everything else "_", lower case. */
export function toSafeFileName(name: string): string {
  return name.replace(/[^a-zA-Z0-9]/g, '_').toLowerCase();
}

/**
 * What the save dialog proposes: the project's safe file name with the project file's extension,
 * in the folder of the last saved file when there is one (else the shell opens the writer's
 * documents folder for a bare name).
 */
export function proposedProjectFilePath(projectName: string | null | undefined, lastSavedPath?: string | null): string {
  const name = `${toSafeFileName(projectName || 'project')}.${PROJECT_FILE_FILTER.extensions[0]}`;
  const folder = lastSavedPath?.includes('/') ? lastSavedPath.slice(0, lastSavedPath.lastIndexOf('/')) : null;
  return folder === null ? name : `${folder}/${name}`;
}

// ---------------------------------------------------------------------------
// Writing the project file quickly: the text is the same as serializeNodes of the record, but
// each page's part is kept between saves and made again only when the page is dirty or one of
// its fields was replaced, so a save with one changed page serialises one page.

const PAGE_INDENT = '      '; // pages are elements of record.data.files: three levels deep
const RUNTIME_KEYS = new Set(['parent', 'children', 'dirty']);
const dropRuntimeKeys = (key: string, value: unknown) => (RUNTIME_KEYS.has(key) ? undefined : value);

interface CachedPage {
  keys: string[];
  values: unknown[];
  text: string;
}

function fieldsOf(page: object): { keys: string[]; values: unknown[] } {
  const keys = Object.keys(page).filter((key) => !RUNTIME_KEYS.has(key));
  const record = page as Record<string, unknown>;
  return { keys, values: keys.map((key) => record[key]) };
}

function unchanged(cached: CachedPage, keys: string[], values: unknown[]): boolean {
  if (cached.keys.length !== keys.length) return false;
  for (let i = 0; i < keys.length; i++) {
    if (cached.keys[i] !== keys[i] || cached.values[i] !== values[i]) return false;
  }
  return true;
}

export class ProjectFileWriter {
  private pages = new WeakMap<object, CachedPage>();
  private readonly marker = `__project_pages_${Math.random().toString(36).slice(2)}__`;

  private pageText(page: ProjectFile): string {
    const { keys, values } = fieldsOf(page);
    const cached = this.pages.get(page);
    if (cached && !page.dirty && unchanged(cached, keys, values)) return cached.text;
    const text = PAGE_INDENT + JSON.stringify(page, dropRuntimeKeys, 2).split('\n').join('\n' + PAGE_INDENT);
    this.pages.set(page, { keys, values, text });
    return text;
  }

  /**
   * The text of the record with `pages` (raw page objects, flat pre-order) as its data's files:
   * two-space indent, no runtime keys at any depth.
   */
  serialize(record: ProjectRecord, pages: ProjectFile[]): string {
    const shell = { ...record, data: { ...record.data, files: this.marker } };
    const text = JSON.stringify(shell, dropRuntimeKeys, 2);
    const at = text.indexOf(`"${this.marker}"`);
    const head = text.slice(0, at);
    const tail = text.slice(at + this.marker.length + 2);
    if (pages.length === 0) return `${head}[]${tail}`;
    // one join gives one flat string, which the UTF-8 encoding of the write reads in a single pass
    const parts: string[] = [head, '[\n'];
    pages.forEach((page, index) => {
      if (index > 0) parts.push(',\n');
      parts.push(this.pageText(page));
    });
    parts.push('\n    ]', tail);
    return parts.join('');
  }
}
