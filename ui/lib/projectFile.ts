// The stored forms of a project: `ProjectData` and `ProjectRecord` (the local ".tolva" file),
// built in their fixed key order, and the check of a record read from outside.
import type { ProjectData, ProjectFile, ProjectRecord, ProjectSettings, ProjectVariable, UserProjectSettings } from './types';
import { isRuntimeKey, NOT_PLAIN, serializeNodes, withoutRuntimeKeys } from './pageTree';
import { matchJson } from './jsonMatch';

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
// Writing the project file quickly: the bytes are the UTF-8 form of serializeNodes of the record,
// but each page's part is kept encoded between saves and made again only when the page is dirty
// or one of its fields was replaced. A save with one changed page serialises and encodes one page
// and copies the kept bytes of the others, so its cost follows the change, not the project.

const PAGE_INDENT = '      '; // pages are elements of record.data.files: three levels deep
// pages in a list three levels down are written with the file's indent; each begins on a line of
// its own with PAGE_INDENT and "{" (its own lines are indented deeper, no JSON string holds a line
// break), and the list ends with PAGES_END
const PAGE_START = '\n' + PAGE_INDENT + '{';
const PAGES_END = '\n    ]\n  ]\n]';
// where the data's page list opens in a project file as the writer makes it, and the line a
// page after the first begins with
const FILES_OPEN = '\n    "files": [\n';
const NEXT_PAGE = ',' + PAGE_START;
// pages are written in chunks of about this many UTF-16 units; a page's size is guessed from its
// text and a share for its other fields
const CHUNK_SIZE = 32 * 1024;
const PAGE_SIZE_GUESS = 512;
const utf8 = new TextEncoder();
const OPEN_LIST = utf8.encode('[\n');
const BETWEEN_PAGES = utf8.encode(',\n');
const CLOSE_LIST = utf8.encode('\n    ]');
const EMPTY_LIST = utf8.encode('[]');

interface CachedPage {
  keys: string[];
  values: unknown[];
  bytes: Uint8Array;
  /** The save that found these bytes in the text read, from the page as it is then. */
  matchedAt: number;
}

/** The page's fields; `keys` is `sameKeys` itself when the page has just those keys, so most pages share one list. */
function fieldsOf(page: object, sameKeys: string[]): { keys: string[]; values: unknown[] } {
  const record = page as Record<string, unknown>;
  let keys: string[] | null = null;
  // made at its likely length at once: grown a field at a time, a list is copied on its way up
  const values: unknown[] = new Array<unknown>(sameKeys.length);
  let count = 0;
  for (const key in record) {
    if (isRuntimeKey(key)) continue;
    if (keys === null && sameKeys[count] !== key) keys = sameKeys.slice(0, count);
    keys?.push(key);
    values[count++] = record[key];
  }
  if (count < values.length) values.length = count;
  return { keys: keys ?? (count === sameKeys.length ? sameKeys : sameKeys.slice(0, count)), values };
}

/** Whether the page still holds the same values under the same keys, in the same order. */
function unchanged(cached: CachedPage, page: object): boolean {
  const record = page as Record<string, unknown>;
  let i = 0;
  // for-in allocates no key list; pages are plain records, so it sees exactly their own keys
  for (const key in record) {
    if (isRuntimeKey(key)) continue;
    if (cached.keys[i] !== key || cached.values[i] !== record[key]) return false;
    i++;
  }
  return i === cached.keys.length;
}

/** Bytes of a text, the same object again while the text stays the same. */
class EncodedText {
  private text: string | null = null;
  private bytes: Uint8Array = new Uint8Array(0);

  of(text: string): Uint8Array {
    if (text !== this.text) {
      this.text = text;
      this.bytes = utf8.encode(text);
    }
    return this.bytes;
  }
}

export class ProjectFileWriter {
  private pages = new WeakMap<object, CachedPage>();
  private readonly marker = `__project_pages_${Math.random().toString(36).slice(2)}__`;
  private readonly head = new EncodedText();
  private readonly tail = new EncodedText();
  // the last file, held in `buffer` from `start` with room on both sides, and the parts it was made of
  private buffer = new Uint8Array(0);
  private start = 0;
  private length = 0;
  private parts: Uint8Array[] = [];
  // the text of the file opened and its pages, until the save that looks for the pages in it
  private read: { text: string; pages: readonly ProjectFile[] } | null = null;
  private saves = 0;

  private isKept(page: ProjectFile): boolean {
    const cached = this.pages.get(page);
    // a page found in the text at this save holds what its bytes say
    return cached !== undefined && !page.dirty && (cached.matchedAt === this.saves || unchanged(cached, page));
  }

  /**
   * The bytes of pages that changed since the last save (all of them at the first), encoded into
   * shared buffers. JSON.stringify runs on a few pages at a time: a call per page costs more than
   * a small page, and the long text of one call for many pages costs more to copy out than to make.
   */
  private writePages(pages: ProjectFile[]): Uint8Array[] {
    const guess = (page: ProjectFile) => PAGE_SIZE_GUESS + (typeof page.content === 'string' ? page.content.length : 0);
    const bytes = new PageBytes(pages.reduce((sum, page) => sum + guess(page), 0));
    const out: Uint8Array[] = [];
    const alone = (page: ProjectFile) => out.push(bytes.encode(PAGE_INDENT + serializeNodes(page).split('\n').join('\n' + PAGE_INDENT)));
    let chunk: ProjectFile[] = [];
    let plain: unknown[] = [];
    let size = 0;
    // each chunk's text is encoded at once, so that no long text outlives its chunk
    const flush = () => {
      if (chunk.length === 0) return;
      if (!bytes.pages(JSON.stringify([[plain]], null, 2), chunk.length, out)) chunk.forEach(alone);
      [chunk, plain, size] = [[], [], 0];
    };
    for (const page of pages) {
      const form = withoutRuntimeKeys(page);
      if (form === NOT_PLAIN) {
        flush();
        alone(page);
        continue;
      }
      chunk.push(page);
      plain.push(form);
      size += guess(page);
      if (size >= CHUNK_SIZE) flush();
    }
    flush();
    this.keep(pages, out);
    return out;
  }

  /**
   * Remembers each page's fields with its bytes, so that the next save can tell whether it changed.
   * `matchedAt`: the save that found the bytes in the text read.
   */
  private keep(pages: readonly ProjectFile[], bytes: Uint8Array[], matchedAt = -1): void {
    let keys: string[] = [];
    pages.forEach((page, i) => {
      const fields = fieldsOf(page, keys);
      keys = fields.keys;
      this.pages.set(page, { keys, values: fields.values, bytes: bytes[i], matchedAt });
    });
  }

  /**
   * Keeps the bytes of each page that the text of the file it was read from holds exactly as a
   * save would write it, so that the first save after opening writes only the pages changed
   * since. `pages`: the file's page records, in the order the file lists them. The pages are
   * looked for at that save, as they are then: opening costs nothing, and a page found needs no
   * other check.
   */
  adopt(text: string, pages: readonly ProjectFile[]): void {
    this.read = pages.length > 0 ? { text, pages } : null;
  }

  private findReadPages(text: string, pages: readonly ProjectFile[]): void {
    const open = text.indexOf(FILES_OPEN);
    if (open < 0) return;
    // pages that follow each other in the text, separated by ",\n", are encoded at once, into
    // bytes of their own length (most often the whole list is one such run)
    let run: ProjectFile[] = [];
    let starts: number[] = [];
    let end = 0;
    const flush = () => {
      if (run.length === 0) return;
      const out: Uint8Array[] = [];
      cutPages(utf8.encode(text.slice(starts[0], end)), starts, end, out);
      this.keep(run, out, this.saves);
      [run, starts] = [[], []];
    };
    let at = open + FILES_OPEN.length;
    for (const page of pages) {
      const found = text.startsWith(PAGE_INDENT, at) ? matchJson(page, text, at + PAGE_INDENT.length, PAGE_INDENT.length) : -1;
      if (found >= 0) {
        run.push(page);
        starts.push(at);
        end = found;
        if (text.startsWith(NEXT_PAGE, found)) {
          at = found + 2;
          continue;
        }
        break;
      }
      // the page differs from its text (or the file is in another form): its bytes are made at
      // the save, and the next page is looked for where the next line of the list begins
      flush();
      at = text.indexOf(NEXT_PAGE, at);
      if (at < 0) break;
      at += 2;
    }
    flush();
  }

  /**
   * The UTF-8 bytes of the record with `pages` (raw page objects, flat pre-order) as its data's
   * files: two-space indent, no runtime keys at any depth. The answer is a view of the writer's
   * own buffer and stays valid until the next call.
   */
  serialize(record: ProjectRecord, pages: ProjectFile[]): Uint8Array<ArrayBuffer> {
    this.saves++;
    if (this.read !== null) {
      const { text, pages: read } = this.read;
      this.read = null;
      this.findReadPages(text, read);
    }
    const shell = { ...record, data: { ...record.data, files: this.marker } };
    const text = serializeNodes(shell);
    const at = text.indexOf(`"${this.marker}"`);
    const stale = pages.filter((page) => !this.isKept(page));
    const written = stale.length > 0 ? this.writePages(stale) : [];
    let next = 0;
    const parts: Uint8Array[] = [this.head.of(text.slice(0, at))];
    if (pages.length === 0) parts.push(EMPTY_LIST);
    else {
      parts.push(OPEN_LIST);
      pages.forEach((page, index) => {
        if (index > 0) parts.push(BETWEEN_PAGES);
        parts.push(next < stale.length && stale[next] === page ? written[next++] : this.pages.get(page)!.bytes);
      });
      parts.push(CLOSE_LIST);
    }
    parts.push(this.tail.of(text.slice(at + this.marker.length + 2)));
    this.layOut(parts);
    return this.buffer.subarray(this.start, this.start + this.length);
  }

  /**
   * Puts the parts into the buffer. Only the run between the unchanged first and last parts is
   * new; the shorter of the unchanged ends moves to make room for it, so one changed page costs
   * at most half the file in copying, into memory that earlier saves already touched.
   */
  private layOut(parts: Uint8Array[]): void {
    const old = this.parts;
    const common = Math.min(old.length, parts.length);
    let first = 0;
    while (first < common && parts[first] === old[first]) first++;
    let last = 0;
    while (last < common - first && parts[parts.length - 1 - last] === old[old.length - 1 - last]) last++;

    let before = 0;
    for (let i = 0; i < first; i++) before += parts[i].length;
    let after = 0;
    for (let i = parts.length - last; i < parts.length; i++) after += parts[i].length;
    let middle = 0;
    for (let i = first; i < parts.length - last; i++) middle += parts[i].length;
    const length = before + middle + after;
    const grow = length - this.length;

    let start: number;
    const keepHead = this.start + length <= this.buffer.length;
    const keepTail = this.start - grow >= 0 && this.start - grow + length <= this.buffer.length;
    if (old.length > 0 && keepHead && (after <= before || !keepTail)) {
      start = this.start;
      this.buffer.copyWithin(start + before + middle, this.start + this.length - after, this.start + this.length);
    } else if (old.length > 0 && keepTail) {
      start = this.start - grow;
      this.buffer.copyWithin(start, this.start, this.start + before);
    } else {
      // a new buffer with room on both sides, so that edits rarely copy the whole file again
      const slack = Math.ceil(length / 8) + 4096;
      this.buffer = new Uint8Array(length + 2 * slack);
      start = slack;
      first = 0;
      last = 0;
    }
    let at = start + (first === 0 ? 0 : before);
    const end = parts.length - last;
    for (let i = first; i < end; ) {
      const next = followingRun(parts, i, end);
      const part = parts[i];
      this.buffer.set(next.to === i + 1 ? part : new Uint8Array(part.buffer, part.byteOffset, next.length), at);
      at += next.length;
      i = next.to;
    }
    this.start = start;
    this.length = length;
    this.parts = parts;
  }
}

/**
 * The parts from `from` on that lie one after the other in the first one's buffer (the pages of
 * one piece of work), so that they are copied at once: the index after them and their length. A
 * separator between two such pages counts as theirs where the buffer holds its bytes there.
 */
function followingRun(parts: Uint8Array[], from: number, end: number): { to: number; length: number } {
  const first = parts[from];
  let length = first.length;
  let i = from + 1;
  let buffer: Uint8Array | null = null;
  while (i < end) {
    const part = parts[i];
    if (part.buffer === first.buffer && part.byteOffset === first.byteOffset + length) {
      length += part.length;
      i++;
      continue;
    }
    const after = i + 1 < end ? parts[i + 1] : null;
    if (part.length > 8 || after === null || after.buffer !== first.buffer || after.byteOffset !== first.byteOffset + length + part.length) break;
    buffer ??= new Uint8Array(first.buffer);
    let same = true;
    for (let k = 0; k < part.length && same; k++) same = buffer[first.byteOffset + length + k] === part[k];
    if (!same) break;
    length += part.length + after.length;
    i += 2;
  }
  return { to: i, length };
}

/** Where each page of a list three levels down begins; null when the text is not such a list of `count` pages. */
function pageStarts(text: string, count: number): number[] | null {
  const starts: number[] = [];
  for (let at = text.indexOf(PAGE_START); at >= 0; at = text.indexOf(PAGE_START, at + PAGE_START.length)) starts.push(at + 1);
  return starts.length === count && text.endsWith(PAGES_END) ? starts : null;
}

const NEWLINE = 0x0a;
const SPACE = 0x20;
const OPEN_BRACE = 0x7b;

/** Whether a page begins at the byte after a line break: PAGE_INDENT and "{". */
function pageStartsAt(bytes: Uint8Array, at: number): boolean {
  for (let i = 0; i < PAGE_INDENT.length; i++) if (bytes[at + i] !== SPACE) return false;
  return bytes[at + PAGE_INDENT.length] === OPEN_BRACE;
}

/**
 * Encodes texts one after the other into shared buffers; each answer is a view that stays valid
 * (and keeps its buffer: buffers are sized by what is still to come, not by a fixed block).
 */
class PageBytes {
  private buffer = new Uint8Array(0);
  private used = 0;

  /** `expected`: about how many UTF-16 units all texts take together. */
  constructor(private expected: number) {}

  /**
   * Puts the bytes of each page of `text`, a list three levels down of `count` pages, into `out`;
   * false (and nothing put) when the text is not such a list. The pages are encoded in one step:
   * a call per page costs more than a small page.
   */
  pages(text: string, count: number, out: Uint8Array[]): boolean {
    const starts = pageStarts(text, count);
    if (!starts) return false;
    this.cut(text, starts, text.length - PAGES_END.length, out);
    return true;
  }

  /**
   * Puts the bytes of each page of the text into `out`: pages that begin at `starts`, each a line
   * of PAGE_INDENT and "{" after a line break, separated by ",\n", the last ending at `last`.
   */
  cut(text: string, starts: number[], last: number, out: Uint8Array[]): void {
    cutPages(this.encode(text.slice(starts[0], last)), starts, last, out);
  }

  encode(text: string): Uint8Array {
    let { read, written } = utf8.encodeInto(text, this.buffer.subarray(this.used));
    if (read < text.length) {
      // out of room: room for what is still expected, and for this text at the most a UTF-16 unit can take
      this.buffer = new Uint8Array(Math.max(3 * text.length, this.expected + (this.expected >> 2)));
      this.used = 0;
      ({ read, written } = utf8.encodeInto(text, this.buffer));
    }
    this.expected = Math.max(0, this.expected - text.length);
    const bytes = this.buffer.subarray(this.used, this.used + written);
    this.used += written;
    return bytes;
  }
}

/**
 * Puts the bytes of each page into `out`: `all` encodes the text from `starts[0]` to `last`, pages
 * that begin at `starts`, each a line of PAGE_INDENT and "{" after a line break, separated by ",\n".
 */
function cutPages(all: Uint8Array, starts: number[], last: number, out: Uint8Array[]): void {
  const count = starts.length;
  const first = starts[0];
  const end = (i: number) => (i + 1 < count ? starts[i + 1] - 2 : last);
  if (all.length === last - first) {
    // one byte a UTF-16 unit: the text's offsets are the bytes' offsets
    for (let i = 0; i < count; i++) out.push(all.subarray(starts[i] - first, end(i) - first));
    return;
  }
  // a line break byte is never part of a longer UTF-8 sequence, and no JSON string holds one:
  // the pages begin at the same line breaks in the bytes as in the text
  let from = 0;
  for (let at = all.indexOf(NEWLINE); at >= 0; at = all.indexOf(NEWLINE, at + 1)) {
    if (!pageStartsAt(all, at + 1)) continue;
    out.push(all.subarray(from, at - 1));
    from = at + 1;
  }
  out.push(all.subarray(from));
}
