// Token counts of the page's texts, answered by a worker of their own: the tokenizer builds its
// vocabulary when it loads, some 150 ms of script that would otherwise stop the page at the first
// count after a project opens. Where there are no workers (unit tests) the same requests are
// answered in the page.
import { nextTask } from '../../lib/nextTask';
import { tokenRequestHandler, type TokenAnswer, type TokenRequest } from './protocol';

type Send = (request: TokenRequest) => void;
type WithoutId<T> = T extends unknown ? Omit<T, 'id'> : never;
type Request = WithoutId<TokenRequest>;

// requests sent and not yet answered: if the worker fails they are asked again in the page
const waiting = new Map<number, { request: TokenRequest; resolve(value: number | null): void; reject(error: Error): void }>();
let lastId = 0;
let send: Send | null = null;
let loading: Promise<void> | null = null;

function answer(reply: TokenAnswer): void {
  const asked = waiting.get(reply.id);
  if (!asked) return;
  waiting.delete(reply.id);
  if ('error' in reply) asked.reject(new Error(reply.error));
  else asked.resolve(reply.value);
}

function inPage(): Send {
  const handle = tokenRequestHandler(answer);
  return (request) => void handle(request);
}

function inWorker(): Send {
  const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  worker.onmessage = (event: MessageEvent<TokenAnswer>) => answer(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    console.error('[Tokens] The tokenizer worker failed, counting in the page:', event.message);
    worker.terminate();
    const fallback = inPage();
    send = fallback;
    for (const { request } of waiting.values()) fallback(request);
  };
  return (request) => worker.postMessage(request);
}

/**
 * Text handed to the worker per task: a message is copied in the sending task, some 20 ms per
 * megabyte in the shell's engine, and a page of megabytes in one would hold the page.
 */
export const TEXT_PART_LENGTH = 512 * 1024;

function ask(request: Request): Promise<number | null> {
  send ??= typeof Worker === 'function' ? inWorker() : inPage();
  const full = { ...request, id: ++lastId } as TokenRequest;
  return new Promise<number | null>((resolve, reject) => {
    waiting.set(full.id, { request: full, resolve, reject });
    void sendInParts(full);
  });
}

async function sendInParts(request: TokenRequest): Promise<void> {
  const to = send!;
  const text = 'text' in request ? request.text : '';
  let from = 0;
  for (; text.length - from > TEXT_PART_LENGTH; from += TEXT_PART_LENGTH) {
    to({ id: request.id, kind: 'part', text: text.slice(from, from + TEXT_PART_LENGTH) });
    await nextTask();
    // a worker that failed meanwhile left the whole request to the page
    if (send !== to) return;
  }
  to(from > 0 ? ({ ...request, text: text.slice(from) } as TokenRequest) : request);
}

/** Starts the tokenizer (once) and resolves when it is ready; a failed start is tried again by the next call. */
export function loadTokenizer(): Promise<void> {
  loading ??= ask({ kind: 'load' }).then(
    () => undefined,
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** How many tokens the whole text is, with the tokenizer's defaults: what a model's input limit is checked against. */
export async function tokenLength(text: string): Promise<number> {
  if (!text) return 0;
  return (await ask({ kind: 'length', text })) ?? 0;
}

/**
 * The token count of a page (the same as `tokenLength`), only the pieces not met in the last
 * counts encoded; null once `stale` says a later count was asked for (a count asked after it
 * makes it stop early in the tokenizer's thread).
 */
export async function countTokens(text: string, stale: () => boolean = () => false): Promise<number | null> {
  if (!text) return 0;
  const count = await ask({ kind: 'count', text });
  return stale() ? null : count;
}
