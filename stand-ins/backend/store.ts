// The backend's data, kept in a folder so a restart loses nothing: one JSON file per user and one
// per project (its data, user settings and pages keyed by page id). Writes go beside and are renamed.
import fs from 'node:fs';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { HttpError } from '../lib/http.ts';

export type Json = Record<string, unknown>;

export interface UserRecord {
  uid: string;
  email: string | null;
  state: number;
  createdAt: string;
}

export interface StoredProject {
  projectId: string;
  projectName: string;
  lastOpened: string;
  /** ProjectData without `files`; its `etag` is the current tag. */
  data: Json;
  userSettings: Json | null;
  /** Pages by id, each with its current `etag`. */
  files: Record<string, Json>;
  /** Ids of the pages deleted from the project. */
  deletedFiles?: string[];
}

/** Bit flags of a user's state. */
export const USER_STATE = { firstLoginCompleted: 1, projectCreated: 2 } as const;

export function newEtag(): string {
  return randomBytes(12).toString('hex');
}

// ids become file names: only plain characters, so an id cannot leave the data folder
const SAFE_ID = /^[A-Za-z0-9_.-]{1,128}$/;
export function checkId(id: string, what: string): string {
  if (!SAFE_ID.test(id) || id.startsWith('.')) throw new HttpError(400, `Invalid ${what}`);
  return id;
}

function writeAtomically(file: string, text: string | Buffer): void {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const temp = `${file}.${process.pid}.${randomBytes(4).toString('hex')}.tmp`;
  fs.writeFileSync(temp, text);
  fs.renameSync(temp, file);
}

function readJsonFile<T>(file: string): T | null {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8')) as T;
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === 'ENOENT') return null;
    throw error;
  }
}

export class BackendStore {
  constructor(readonly dataDir: string) {
    fs.mkdirSync(dataDir, { recursive: true });
  }

  private userFile(uid: string): string {
    return path.join(this.dataDir, 'users', `${checkId(uid, 'user id')}.json`);
  }

  private projectDir(uid: string): string {
    return path.join(this.dataDir, 'projects', checkId(uid, 'user id'));
  }

  private projectFile(uid: string, projectId: string): string {
    return path.join(this.projectDir(uid), `${checkId(projectId, 'project id')}.json`);
  }

  getUser(uid: string): UserRecord | null {
    return readJsonFile<UserRecord>(this.userFile(uid));
  }

  saveUser(user: UserRecord): void {
    writeAtomically(this.userFile(user.uid), JSON.stringify(user, null, 2));
  }

  deleteUser(uid: string): void {
    fs.rmSync(this.userFile(uid), { force: true });
    fs.rmSync(this.projectDir(uid), { recursive: true, force: true });
    fs.rmSync(path.join(this.dataDir, 'images', uid), { recursive: true, force: true });
  }

  listProjects(uid: string): StoredProject[] {
    const dir = this.projectDir(uid);
    if (!fs.existsSync(dir)) return [];
    return fs
      .readdirSync(dir)
      .filter((name) => name.endsWith('.json'))
      .map((name) => readJsonFile<StoredProject>(path.join(dir, name)))
      .filter((p): p is StoredProject => p !== null);
  }

  getProject(uid: string, projectId: string): StoredProject | null {
    return readJsonFile<StoredProject>(this.projectFile(uid, projectId));
  }

  /** The project or a 404. */
  requireProject(uid: string, projectId: string): StoredProject {
    const project = this.getProject(uid, projectId);
    if (!project) throw new HttpError(404, 'Project not found');
    return project;
  }

  saveProject(uid: string, project: StoredProject): void {
    writeAtomically(this.projectFile(uid, project.projectId), JSON.stringify(project));
  }

  deleteProject(uid: string, projectId: string): boolean {
    const file = this.projectFile(uid, projectId);
    if (!fs.existsSync(file)) return false;
    fs.rmSync(file);
    return true;
  }

  saveImage(uid: string, name: string, bytes: Buffer): void {
    writeAtomically(path.join(this.dataDir, 'images', checkId(uid, 'user id'), checkId(name, 'image name')), bytes);
  }

  readImage(uid: string, name: string): Buffer | null {
    try {
      return fs.readFileSync(path.join(this.dataDir, 'images', checkId(uid, 'user id'), checkId(name, 'image name')));
    } catch {
      return null;
    }
  }

  appendFeedback(entry: Json): void {
    fs.appendFileSync(path.join(this.dataDir, 'feedback.jsonl'), JSON.stringify(entry) + '\n');
  }

  readFeedback(): Json[] {
    const file = path.join(this.dataDir, 'feedback.jsonl');
    if (!fs.existsSync(file)) return [];
    return fs
      .readFileSync(file, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line) as Json);
  }
}
