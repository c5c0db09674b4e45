// The page's only way into the desktop shell. Every other module calls these typed functions;
// in a plain browser they fall back to what the browser offers (downloads, file inputs,
// the clipboard API, new tabs) or report that the operation needs the desktop application.

export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** What the shell's injected script puts on the window. */
export interface ShellBridge {
  invokeShell(command: string, payload?: unknown, options?: InvokeOptions): Promise<unknown>;
  /** Registers a callback for channel messages and events; gives its id for the call payload. */
  registerCallback(callback: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
  /** True in the page loaded again after the previous page's process ended. */
  readonly pageRestarted?: boolean;
}

declare global {
  interface Window {
    shellBridge?: ShellBridge;
  }
}

// Shell operations by role ("service|operation").
export const SHELL_COMMANDS = {
  pickOpenPath: 'dialog|open',
  pickSavePath: 'dialog|save',
  readTextFileAt: 'fs|read_text_file',
  writeTextFileAt: 'fs|write_text_file',
  readBinaryFileAt: 'fs|read_file',
  writeBinaryFileAt: 'fs|write_file',
  copyTextToClipboard: 'clipboard|write_text',
  openExternalUrl: 'shell|open',
  getAppVersion: 'app|version',
  checkForUpdate: 'updater|check',
  downloadAndInstallUpdate: 'updater|download_and_install',
  cancelUpdateDownload: 'updater|cancel',
  restartApp: 'process|restart',
  listenEvent: 'event|listen',
  unlistenEvent: 'event|unlisten',
  closeWindow: 'window|close',
  destroyWindow: 'window|destroy',
  readProtectedKeys: 'keystore|read',
  writeProtectedKeys: 'keystore|write',
  httpFetch: 'http|fetch',
  httpFetchCancel: 'http|fetch_cancel',
  googleSignIn: 'google|sign_in',
} as const;

export const MAIN_WINDOW = 'main';
export const CLOSE_REQUESTED_EVENT = 'close-requested';

export class DesktopOnlyError extends Error {
  constructor(operation: string) {
    super(`${operation} is only available in the desktop application`);
    this.name = 'DesktopOnlyError';
  }
}

function bridge(): ShellBridge | null {
  return typeof window !== 'undefined' && window.shellBridge ? window.shellBridge : null;
}

/** True when the page runs inside the desktop shell. */
export function runsInDesktopApp(): boolean {
  return bridge() !== null;
}

/** True when the shell loaded the application again because the previous page's process ended. */
export function pageWasRestarted(): boolean {
  return bridge()?.pageRestarted === true;
}

function requireBridge(operation: string): ShellBridge {
  const b = bridge();
  if (!b) throw new DesktopOnlyError(operation);
  return b;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  filters?: FileFilter[];
  title?: string;
  directory?: boolean;
  defaultPath?: string;
  recursive?: boolean;
  canCreateDirectories?: boolean;
}

export interface SaveDialogOptions {
  filters?: FileFilter[];
  title?: string;
  defaultPath?: string;
}

export type FileOptions = Record<string, unknown>;

function asPathOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string') return value;
  // a multiple-choice open dialog answers a list; the page asks for one path
  if (Array.isArray(value) && typeof value[0] === 'string') return value[0];
  throw new Error('the shell answered a dialog with an unexpected value');
}

/** Asks the writer for a file to open; the path (now permitted), or null when cancelled. */
export async function pickOpenPath(options: OpenDialogOptions = {}): Promise<string | null> {
  const b = requireBridge('pickOpenPath');
  const answer = await b.invokeShell(SHELL_COMMANDS.pickOpenPath, {
    options: { multiple: false, ...options },
  });
  return asPathOrNull(answer);
}

/** Asks the writer where to save; the path (now permitted), or null when cancelled. */
export async function pickSavePath(options: SaveDialogOptions = {}): Promise<string | null> {
  const b = requireBridge('pickSavePath');
  const answer = await b.invokeShell(SHELL_COMMANDS.pickSavePath, { options });
  return asPathOrNull(answer);
}

/** Normalises the byte answers a bridge may give (ArrayBuffer, typed array, number list). */
export function toBytes(value: unknown): Uint8Array {
  // tag checks rather than instanceof, so buffers made in another realm count too
  const tag = Object.prototype.toString.call(value);
  if (tag === '[object Uint8Array]') return value as Uint8Array;
  if (tag === '[object ArrayBuffer]') return new Uint8Array(value as ArrayBuffer);
  if (ArrayBuffer.isView(value)) {
    return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }
  if (Array.isArray(value) && value.every((n) => typeof n === 'number')) {
    return Uint8Array.from(value as number[]);
  }
  throw new Error('the shell answered a file read with an unexpected value');
}

function fileHeaders(path: string, options: FileOptions): InvokeOptions {
  return { headers: { path: encodeURIComponent(path), options: JSON.stringify(options) } };
}

export async function readTextFileAt(path: string, options: FileOptions = {}): Promise<string> {
  const b = requireBridge('readTextFileAt');
  const answer = await b.invokeShell(SHELL_COMMANDS.readTextFileAt, { path, options });
  return new TextDecoder('utf-8').decode(toBytes(answer));
}

export async function writeTextFileAt(
  path: string,
  text: string | Uint8Array,
  options: FileOptions = {},
): Promise<void> {
  const b = requireBridge('writeTextFileAt');
  // bytes are text the caller has already encoded as UTF-8
  const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : text;
  await b.invokeShell(SHELL_COMMANDS.writeTextFileAt, bytes, fileHeaders(path, options));
}

export async function readBinaryFileAt(path: string, options: FileOptions = {}): Promise<Uint8Array> {
  const b = requireBridge('readBinaryFileAt');
  const answer = await b.invokeShell(SHELL_COMMANDS.readBinaryFileAt, { path, options });
  return toBytes(answer);
}

export async function writeBinaryFileAt(
  path: string,
  data: Uint8Array | ArrayBuffer,
  options: FileOptions = {},
): Promise<void> {
  const b = requireBridge('writeBinaryFileAt');
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  await b.invokeShell(SHELL_COMMANDS.writeBinaryFileAt, bytes, fileHeaders(path, options));
}

/** Puts text on the clipboard: the system clipboard on the desktop, the clipboard API in a browser. */
export async function copyTextToClipboard(text: string, label?: string): Promise<void> {
  const b = bridge();
  if (b) {
    await b.invokeShell(SHELL_COMMANDS.copyTextToClipboard, label ? { text, label } : { text });
    return;
  }
  await navigator.clipboard.writeText(text);
}

/** Opens a link in the system browser (desktop) or a new tab (browser). */
export async function openExternalUrl(url: string): Promise<void> {
  const b = bridge();
  if (b) {
    await b.invokeShell(SHELL_COMMANDS.openExternalUrl, { path: url });
    return;
  }
  window.open(url, '_blank', 'noopener');
}

/**
 * Google sign-in in the system browser, through the shell's loopback redirect: the Google ID token,
 * or null when a newer sign-in took this one's place.
 */
export async function signInWithGoogleInSystemBrowser(): Promise<string | null> {
  const b = requireBridge('signInWithGoogleInSystemBrowser');
  const answer = await b.invokeShell(SHELL_COMMANDS.googleSignIn);
  if (answer === null || answer === undefined) return null;
  const idToken = typeof answer === 'object' ? (answer as { idToken?: unknown }).idToken : undefined;
  if (typeof idToken !== 'string' || !idToken) throw new Error('the shell answered the Google sign-in with an unexpected value');
  return idToken;
}

/** The application version from the shell; null in a browser. */
export async function getAppVersion(): Promise<string | null> {
  const b = bridge();
  if (!b) return null;
  const answer = await b.invokeShell(SHELL_COMMANDS.getAppVersion);
  return typeof answer === 'string' ? answer : null;
}

export interface AvailableUpdate {
  available: boolean;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  /** Opaque handle the shell needs to download this update. */
  rid: number;
}

export type UpdateProgress =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

function isUpdate(value: unknown): value is AvailableUpdate {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.version === 'string' && typeof v.rid === 'number';
}

/** Asks the shell's updater for a newer version; null when there is none (and always in a browser). */
export async function checkForUpdate(
  requestOptions: Record<string, unknown> = {},
): Promise<AvailableUpdate | null> {
  const b = bridge();
  if (!b) return null;
  const answer = await b.invokeShell(SHELL_COMMANDS.checkForUpdate, requestOptions);
  if (answer === null || answer === undefined) return null;
  if (!isUpdate(answer)) throw new Error('the shell answered the update check with an unexpected value');
  return answer;
}

/** Downloads, verifies and starts the installer; the shell normally ends the application. */
export async function downloadAndInstallUpdate(
  update: AvailableUpdate,
  onProgress: (progress: UpdateProgress) => void = () => {},
): Promise<void> {
  const b = requireBridge('downloadAndInstallUpdate');
  const channel = b.registerCallback((message) => onProgress(message as UpdateProgress));
  try {
    await b.invokeShell(SHELL_COMMANDS.downloadAndInstallUpdate, { rid: update.rid, onEvent: channel });
  } finally {
    b.unregisterCallback(channel);
  }
}

/** Stops a running download of that update; its `downloadAndInstallUpdate` then rejects. */
export async function cancelUpdateDownload(update: AvailableUpdate): Promise<void> {
  const b = requireBridge('cancelUpdateDownload');
  await b.invokeShell(SHELL_COMMANDS.cancelUpdateDownload, { rid: update.rid });
}

/** Restarts the application (desktop) or reloads the page (browser). */
export async function restartApp(): Promise<void> {
  const b = bridge();
  if (b) {
    await b.invokeShell(SHELL_COMMANDS.restartApp);
    return;
  }
  window.location.reload();
}

/**
 * Runs the callback on every close request of the main window. Gives a function that stops
 * listening. In a browser there is no such request: nothing is registered.
 */
export async function onWindowCloseRequested(callback: () => void): Promise<() => Promise<void>> {
  const b = bridge();
  if (!b) return async () => {};
  const handler = b.registerCallback(() => callback());
  let eventId: unknown;
  try {
    eventId = await b.invokeShell(SHELL_COMMANDS.listenEvent, {
      event: CLOSE_REQUESTED_EVENT,
      target: { kind: 'Window', label: MAIN_WINDOW },
      handler,
    });
  } catch (error) {
    b.unregisterCallback(handler);
    throw error;
  }
  return async () => {
    b.unregisterCallback(handler);
    await b.invokeShell(SHELL_COMMANDS.unlistenEvent, { event: CLOSE_REQUESTED_EVENT, eventId });
  };
}

/** Asks the main window to close (a new close request); in a browser tries to close the tab. */
export async function closeWindow(): Promise<void> {
  const b = bridge();
  if (b) {
    await b.invokeShell(SHELL_COMMANDS.closeWindow, { label: MAIN_WINDOW });
    return;
  }
  window.close();
}

/** Closes the main window without a close request. */
export async function destroyWindow(): Promise<void> {
  const b = bridge();
  if (b) {
    await b.invokeShell(SHELL_COMMANDS.destroyWindow, { label: MAIN_WINDOW });
    return;
  }
  window.close();
}

/** The text in the shell's protected per-user key store, or null when nothing is stored. */
export async function readProtectedKeys(): Promise<string | null> {
  const b = requireBridge('readProtectedKeys');
  const answer = await b.invokeShell(SHELL_COMMANDS.readProtectedKeys);
  if (answer === null || answer === undefined) return null;
  if (typeof answer !== 'string') throw new Error('the shell answered the key store with an unexpected value');
  return answer;
}

/** Replaces the text in the shell's protected per-user key store. */
export async function writeProtectedKeys(text: string): Promise<void> {
  const b = requireBridge('writeProtectedKeys');
  await b.invokeShell(SHELL_COMMANDS.writeProtectedKeys, { text });
}

// The shell's HTTP client, for servers on this machine that refuse the page's own origin.

const NULL_BODY_STATUSES = new Set([101, 204, 205, 304]);

function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

type ShellHttpMessage =
  | { event: 'head'; status: number; statusText: string; headers: [string, string][] }
  | { event: 'chunk'; data: string };

function abortError(): Error {
  return new DOMException('The operation was aborted.', 'AbortError');
}

/**
 * A `fetch` whose request the shell makes (desktop only): the answer's head resolves the
 * promise, and its body streams in as the shell receives it. Aborting the signal cancels the
 * shell's request too.
 */
export const shellFetch: typeof fetch = async (input, init) => {
  const b = requireBridge('shellFetch');
  const request = new Request(input, init);
  const signal = init?.signal ?? null;
  if (signal?.aborted) throw abortError();
  const headers: [string, string][] = [];
  request.headers.forEach((value, name) => headers.push([name, value]));
  const hasBody = request.method !== 'GET' && request.method !== 'HEAD';
  const body = hasBody ? new Uint8Array(await request.arrayBuffer()) : null;

  return new Promise<Response>((resolve, reject) => {
    let stream: ReadableStreamDefaultController<Uint8Array> | null = null;
    let headSeen = false;
    let ended = false;
    const end = (error?: unknown) => {
      if (ended) return;
      ended = true;
      b.unregisterCallback(channel);
      signal?.removeEventListener('abort', onAbort);
      if (!headSeen) {
        reject(error ?? new TypeError('the shell answered without a response'));
        return;
      }
      try {
        if (error) stream?.error(error);
        else stream?.close();
      } catch {
        // the reader has gone already
      }
    };
    const cancel = () => {
      b.invokeShell(SHELL_COMMANDS.httpFetchCancel, { onEvent: channel }).catch(() => undefined);
    };
    const onAbort = () => {
      cancel();
      end(abortError());
    };
    const responseBody = new ReadableStream<Uint8Array>({
      start(controller) {
        stream = controller;
      },
      cancel() {
        cancel();
        end();
      },
    });
    const channel = b.registerCallback((message) => {
      const m = message as ShellHttpMessage;
      if (m.event === 'head' && !headSeen) {
        headSeen = true;
        const nullBody = NULL_BODY_STATUSES.has(m.status) || request.method === 'HEAD';
        resolve(new Response(nullBody ? null : responseBody, { status: m.status, statusText: m.statusText, headers: m.headers }));
      } else if (m.event === 'chunk' && !ended) {
        stream?.enqueue(base64ToBytes(m.data));
      }
    });
    signal?.addEventListener('abort', onAbort, { once: true });
    b.invokeShell(SHELL_COMMANDS.httpFetch, {
      url: request.url,
      method: request.method,
      headers,
      ...(body && body.length > 0 ? { bodyBase64: bytesToBase64(body) } : {}),
      onEvent: channel,
    }).then(
      () => end(),
      (error: unknown) => end(new TypeError(typeof error === 'string' ? error : String((error as Error)?.message ?? error))),
    );
  });
};

// Browser fallbacks for file work: a download of a blob, and the browser's file chooser.

/** Offers content as a download named fileName. */
export function downloadBlob(content: BlobPart, fileName: string, type: string): void {
  const blob = new Blob([content], { type });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}

/** Opens the browser's file chooser; the picked file, or null when the writer picks nothing. */
export function pickBrowserFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    const finish = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => finish(input.files?.[0] ?? null), { once: true });
    input.addEventListener('cancel', () => finish(null), { once: true });
    document.body.appendChild(input);
    input.click();
  });
}
