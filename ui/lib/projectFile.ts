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
