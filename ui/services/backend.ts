// Every call of the web application to the backend's REST API (except the prompt
// streams and the server-side agent). Each call builds its request, sends it with fetch, turns
// the answer into a value, and on any failure shows its fixed notification and re-throws.
import type { QNotifyCreateOptions } from 'quasar';
import { notify } from './notifier';
import { cloudApiBaseUrl } from './cloudApi';
import { serializeNodes } from '../lib/pageTree';
import type { ProjectData, ProjectFile, ProjectRecord, UserProjectSettings } from '../lib/types';

/** What a call acting for the user needs of the signed-in user (a Firebase user fits). */
export interface SignedInUser {
  getIdToken(): Promise<string>;
}

export interface CloudProjectSummary {
  projectId: string;
  projectName: string;
  lastOpened: string;
}

export interface FileSaveRequest {
  id: string;
  requestType: 'Upsert' | 'Delete';
  file: ProjectFile | Record<string, unknown>;
}

export interface FileEtag {
  id: string;
  etag: string;
}

export type UserStatePatch = { firstLoginCompleted: true } | { projectCreated: true };

export interface ImageGenerationRequest {
  modelName: string;
  prompt: string;
  number: number;
  size: string;
  quality: string;
}

export interface OpenRouterModelInfo {
  id: string;
  name: string;
  description: string;
  context_length: number;
}

const UPLOAD_FAILED = 'Project upload failed. It will be retried. If the issue persist, please refresh the window.';
const DOWNLOAD_FAILED = 'Project download failed. Please try again.';
const LOGIN_FAILED = 'Login verification failed.';
const GENERATION_FAILED = 'Generation failed. Please try again.';
const IMAGE_UPLOAD_FAILED = 'Image upload failed.';

type Auth = { kind: 'user'; user: SignedInUser | null | undefined } | { kind: 'token'; token: string } | { kind: 'none' };
type Answer = 'json' | 'text' | 'none' | 'bytes';

interface Call {
  method: 'GET' | 'POST' | 'DELETE';
  path: string;
  auth: Auth;
  body?: string;
  answer: Answer;
  failure: string;
  /** The three saves: 412 shows the conflict notification first; status failures read "Upload failed". */
  save?: boolean;
  /** Status failures read "Upload failed" (the whole-project upload). */
  upload?: boolean;
  accept?: string;
  /** Only "Authorization" is sent (the archive download). */
  authorizationOnly?: boolean;
  abort?: AbortController;
  /** Checks a parsed answer before it is handed on; a wrong form fails like an unparsable one. */
  check?: (value: unknown) => boolean;
}

export class BackendAnswerError extends Error {
  constructor(path: string) {
    super(`Unexpected answer from ${path.split('?')[0]}`);
    this.name = 'BackendAnswerError';
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isListOf = (test: (item: unknown) => boolean) => (v: unknown) => Array.isArray(v) && v.every(test);
const hasText = (key: string) => (v: unknown) => isRecord(v) && typeof v[key] === 'string';
const isEtagAnswer = hasText('etag');

export class BackendStatusError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = 'BackendStatusError';
  }
}

/**
 * Puts an id into a path segment. Ids come from project files, which are outside input, so
 * they are percent-encoded; "." and ".." would be read as path steps even when encoded, and an
 * empty id would name the collection, so those are refused.
 */
export function pathId(id: string): string {
  const text = String(id ?? '');
  if (text === '' || text === '.' || text === '..') throw new Error(`Invalid id in path: "${text}"`);
  return encodeURIComponent(text);
}

/** Shows a notification through the plug-in the app installed at boot. */
export function showNotification(options: QNotifyCreateOptions): void {
  notify(options, '[Backend]');
}

function notifyFailure(message: string): void {
  showNotification({ color: 'negative', message, position: 'top' });
}

function notifyConflict(): void {
  showNotification({
    color: 'negative',
    message: 'Save failed due to a conflict. Please reload the browser.',
    caption: 'Have you opened the project in another tab or device?',
    position: 'top',
  });
}

async function authorization(auth: Auth): Promise<string | null> {
  if (auth.kind === 'none') return null;
  if (auth.kind === 'token') return auth.token;
  if (!auth.user) throw new Error('No signed-in user');
  return auth.user.getIdToken();
}

async function send(call: Call): Promise<unknown> {
  const headers: Record<string, string> = {};
  // a token at hand sends the request at once, before the page's thread does anything else
  const token = call.auth.kind === 'token' ? call.auth.token : await authorization(call.auth);
  if (!call.authorizationOnly) {
    headers['Accept'] = call.accept ?? 'text/plain';
    headers['Content-Type'] = 'application/json';
  }
  if (token !== null) headers['Authorization'] = token;
  const response = await fetch(cloudApiBaseUrl + call.path, {
    method: call.method,
    headers,
    body: call.body,
    signal: call.abort?.signal,
  });
  if (!response.ok) {
    if (call.save && response.status === 412) notifyConflict();
    const message = call.save || call.upload ? 'Upload failed' : `Response status: ${response.status}`;
    throw new BackendStatusError(message, response.status);
  }
  switch (call.answer) {
    case 'none':
      return undefined;
    case 'text':
      return response.text();
    case 'bytes':
      return new Uint8Array(await response.arrayBuffer());
    case 'json': {
      const value: unknown = JSON.parse(await response.text());
      if (call.check && !call.check(value)) throw new BackendAnswerError(call.path);
      return value;
    }
  }
}

async function request<T>(call: Call): Promise<T> {
  try {
    return (await send(call)) as T;
  } catch (error) {
    notifyFailure(call.failure);
    throw error;
  }
}

/** Runs `build` inside the failure handling, so a refused id also shows the call's notification. */
async function callWith<T>(failure: string, build: () => Call): Promise<T> {
  let call: Call;
  try {
    call = build();
  } catch (error) {
    notifyFailure(failure);
    throw error;
  }
  return request<T>(call);
}

const asUser = (user: SignedInUser | null | undefined): Auth => ({ kind: 'user', user });
const asToken = (token: string): Auth => ({ kind: 'token', token });

// ---------------------------------------------------------------------------
// Projects

/** The user's cloud projects; with the user's ID token, the request is sent before this returns. */
export function apiListProjects(user: SignedInUser | string | null | undefined, abort?: AbortController) {
  return request<CloudProjectSummary[]>({
    method: 'GET',
    path: 'Project/Projects',
    auth: typeof user === 'string' ? asToken(user) : asUser(user),
    answer: 'json',
    check: isListOf(hasText('projectId')),
    failure: 'Project list failed. Please try again.',
    abort,
  });
}

export function apiUploadProject(user: SignedInUser | null | undefined, record: ProjectRecord, abort?: AbortController) {
  return request<void>({
    method: 'POST',
    path: 'Project/Projects',
    auth: asUser(user),
    body: serializeNodes(record),
    answer: 'none',
    failure: UPLOAD_FAILED,
    upload: true,
    abort,
  });
}

export function apiGetProject(user: SignedInUser | null | undefined, projectId: string, abort?: AbortController) {
  return callWith<ProjectRecord>(DOWNLOAD_FAILED, () => ({
    method: 'GET',
    path: `Project/Projects/${pathId(projectId)}`,
    auth: asUser(user),
    answer: 'json',
    check: (v) => isRecord(v) && isRecord(v.data),
    failure: DOWNLOAD_FAILED,
    abort,
  }));
}

export function apiDeleteProject(user: SignedInUser | null | undefined, projectId: string, abort?: AbortController) {
  const failure = 'Project delete failed. Please try again.';
  return callWith<void>(failure, () => ({
    method: 'DELETE',
    path: `Project/Projects/${pathId(projectId)}`,
    auth: asUser(user),
    answer: 'none',
    failure,
    abort,
  }));
}

export function apiGetProjectFile(
  user: SignedInUser | null | undefined,
  projectId: string,
  fileId: string,
  abort?: AbortController,
) {
  const failure = 'Project file download failed. Please try again.';
  return callWith<ProjectFile>(failure, () => ({
    method: 'GET',
    path: `Project/Projects/${pathId(projectId)}/Files/${pathId(fileId)}`,
    auth: asUser(user),
    answer: 'json',
    check: hasText('id'),
    failure,
    abort,
  }));
}

export function apiSaveProjectFiles(
  user: SignedInUser | null | undefined,
  projectId: string,
  requests: FileSaveRequest[],
  abort?: AbortController,
) {
  return callWith<FileEtag[]>(UPLOAD_FAILED, () => ({
    method: 'POST',
    path: `Project/Projects/${pathId(projectId)}/Files`,
    auth: asUser(user),
    body: serializeNodes(requests),
    answer: 'json',
    check: isListOf((item) => hasText('id')(item) && hasText('etag')(item)),
    failure: UPLOAD_FAILED,
    save: true,
    abort,
  }));
}

export function apiSaveUserProjectSettings(
  user: SignedInUser | null | undefined,
  projectId: string,
  userSettings: UserProjectSettings,
  abort?: AbortController,
) {
  return callWith<{ etag: string }>(UPLOAD_FAILED, () => ({
    method: 'POST',
    path: `Project/Projects/${pathId(projectId)}/UserProjectSettings`,
    auth: asUser(user),
    body: JSON.stringify(userSettings),
    answer: 'json',
    check: isEtagAnswer,
    failure: UPLOAD_FAILED,
    save: true,
    abort,
  }));
}

/** `data` is the project data without `etag` and `files`. */
export function apiSaveProjectData(
  user: SignedInUser | null | undefined,
  projectId: string,
  data: Partial<ProjectData>,
  abort?: AbortController,
) {
  return callWith<{ etag: string }>(UPLOAD_FAILED, () => ({
    method: 'POST',
    path: `Project/Projects/${pathId(projectId)}/ProjectData`,
    auth: asUser(user),
    body: JSON.stringify(data),
    answer: 'json',
    check: isEtagAnswer,
    failure: UPLOAD_FAILED,
    save: true,
    abort,
  }));
}

export function apiPingProject(user: SignedInUser | null | undefined, projectId: string, abort?: AbortController) {
  const failure = 'Project ping failed.';
  return callWith<void>(failure, () => ({
    method: 'GET',
    path: `Project/Projects/${pathId(projectId)}/Ping`,
    auth: asUser(user),
    answer: 'none',
    failure,
    abort,
  }));
}

export function apiDownloadProjectZip(user: SignedInUser | null | undefined, projectId: string, abort?: AbortController) {
  return callWith<Uint8Array>(DOWNLOAD_FAILED, () => ({
    method: 'GET',
    path: `Project/Projects/${pathId(projectId)}/download`,
    auth: asUser(user),
    answer: 'bytes',
    failure: DOWNLOAD_FAILED,
    authorizationOnly: true,
    abort,
  }));
}

// ---------------------------------------------------------------------------
// User and models

export function apiOnLogin(token: string, abort?: AbortController) {
  return request<void>({ method: 'POST', path: 'User/OnLogin', auth: asToken(token), answer: 'none', failure: LOGIN_FAILED, abort });
}

export function apiSetUserState(token: string, patch: UserStatePatch, abort?: AbortController) {
  return request<void>({
    method: 'POST',
    path: 'User/State',
    auth: asToken(token),
    body: JSON.stringify(patch),
    answer: 'none',
    failure: LOGIN_FAILED,
    abort,
  });
}

/** The answer text (JSON of the user's record); the caller parses it. */
export function apiGetUserInfo(token: string, abort?: AbortController) {
  return request<string>({ method: 'GET', path: 'User/UserInfo', auth: asToken(token), answer: 'text', failure: 'User info load failed.', abort });
}

export function apiDeleteCurrentUser(token: string, abort?: AbortController) {
  return request<void>({
    method: 'DELETE',
    path: 'User/DeleteCurrentUser',
    auth: asToken(token),
    answer: 'none',
    failure: 'User delete failed.',
    abort,
  });
}

/** The answer text (JSON of the model catalogue); the caller parses it. */
export function apiGetModelData(token: string, abort?: AbortController) {
  return request<string>({
    method: 'GET',
    path: 'Model/ModelData',
    auth: asToken(token),
    answer: 'text',
    failure: 'Could not fetch model data from cloud.',
    abort,
  });
}

export function apiSearchOpenRouterModels(search?: string | null, take = 10, abort?: AbortController) {
  const query = new URLSearchParams();
  query.set('name', search ?? '');
  query.set('take', String(take));
  return request<OpenRouterModelInfo[]>({
    method: 'GET',
    path: `Model/OpenRouterModels?${query.toString()}`,
    auth: { kind: 'none' },
    answer: 'json',
    check: isListOf(hasText('id')),
    failure: 'Could not fetch openrouter models from cloud.',
    abort,
  });
}

// ---------------------------------------------------------------------------
// Images

export function apiGenerateImage(token: string, generation: ImageGenerationRequest, abort?: AbortController) {
  return request<unknown>({
    method: 'POST',
    path: 'Image/GenerateImage',
    auth: asToken(token),
    body: JSON.stringify(generation),
    answer: 'json',
    failure: GENERATION_FAILED,
    abort,
  });
}

/** Relays a prompt to an image server through the backend; sent without an ID token. */
export function apiGenerateImageAtUrl(apiUrl: string, requestData: string, abort?: AbortController) {
  return request<unknown>({
    method: 'POST',
    path: 'Image/GenerateImage',
    auth: { kind: 'none' },
    accept: 'application/json',
    body: JSON.stringify({ apiUrl, requestData }),
    answer: 'json',
    failure: GENERATION_FAILED,
    abort,
  });
}

/** Answers the URL of the stored copy. */
export function apiUploadImage(token: string, url: string, user: string, abort?: AbortController) {
  return request<string>({
    method: 'POST',
    path: 'Image/UploadImage',
    auth: asToken(token),
    body: JSON.stringify({ url, user }),
    answer: 'text',
    failure: IMAGE_UPLOAD_FAILED,
    abort,
  });
}

/** `base64ImageData` carries no data-URL prefix; answers the URL of the stored image. */
export function apiUploadImageRaw(token: string, base64ImageData: string, user: string, abort?: AbortController) {
  return request<string>({
    method: 'POST',
    path: 'Image/UploadImageRaw',
    auth: asToken(token),
    body: JSON.stringify({ base64ImageData, user }),
    answer: 'text',
    failure: IMAGE_UPLOAD_FAILED,
    abort,
  });
}

// ---------------------------------------------------------------------------
// Feedback

export interface FeedbackMessage {
  title: string;
  message: string;
}

export function apiSendFeedback(user: SignedInUser | null | undefined, title: string, message: string, abort?: AbortController) {
  const feedback: FeedbackMessage = { title, message };
  return request<void>({
    method: 'POST',
    path: 'Feedback/Feedback',
    auth: asUser(user),
    body: JSON.stringify(feedback),
    answer: 'none',
    failure: 'Sending feedback failed. Please try again.',
    abort,
  });
}
