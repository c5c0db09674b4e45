export const META_MARKER = '[[META]]';

/**
 * Splits a cloud answer into the answer text and the meta text after "[[META]]".
 * Each chunk is searched only together with the few characters before it that could hold
 * the start of a marker, so a long answer is not rescanned for every chunk.
 */
export class CloudAnswerSplitter {
  text = '';
  meta: string | null = null;

  /** Adds a chunk; returns the part of it that belongs to the answer ('' once meta began). */
  push(chunk: string): string {
    if (this.meta !== null) {
      this.meta += chunk;
      return '';
    }
    const before = this.text.length;
    this.text += chunk;
    const from = Math.max(0, before - (META_MARKER.length - 1));
    const at = this.text.indexOf(META_MARKER, from);
    if (at < 0) return chunk;
    this.meta = this.text.slice(at + META_MARKER.length);
    this.text = this.text.slice(0, at);
    return this.text.slice(Math.min(before, at));
  }
}

export type CloudMeta =
  | { kind: 'info'; message: string }
  | { kind: 'error'; message: string }
  | { kind: 'stats'; stats: { inputTokens?: number; outputTokens?: number } }
  | { kind: 'none' };

export function parseCloudMeta(meta: string | null): CloudMeta {
  if (meta === null) return { kind: 'none' };
  if (meta.startsWith('[[INFO]]')) return { kind: 'info', message: meta.slice(8) };
  if (meta.startsWith('[[ERROR]]')) return { kind: 'error', message: meta.slice(9) };
  if (meta.startsWith('[[STATS]]')) {
    try {
      const s = JSON.parse(meta.slice(9));
      if (s && typeof s === 'object') return { kind: 'stats', stats: s };
    } catch {
      /* unreadable stats are ignored like other unknown meta */
    }
  }
  return { kind: 'none' };
}

export class CloudStreamStatusError extends Error {
  constructor(
    readonly status: number,
    body: string,
  ) {
    super(`Cloud stream answered with status ${status}${body ? `: ${body.slice(0, 300)}` : ''}`);
    this.name = 'CloudStreamStatusError';
  }
}

/**
 * POSTs to the backend's cloud stream and hands the decoded answer text to onChunk.
 * A status that is not 2xx is a failure: such a body is an error page, never an answer.
 */
export async function streamCloudPost(
  idToken: string | null,
  body: unknown,
  onChunk: (text: string) => void,
  onDone: () => void,
  onError: (err: unknown) => void,
  abortController: AbortController,
  controller: string,
  action: string,
  baseUrl: string,
  fetchImpl: typeof fetch = fetch,
): Promise<void> {
  try {
    const headers: Record<string, string> = {
      Accept: 'text/event-stream',
      'Content-Type': 'application/json',
    };
    if (idToken) headers.Authorization = idToken;
    const res = await fetchImpl(`${baseUrl}${controller}/${action}`, {
      method: 'POST',
      headers,
      body: JSON.stringify(body),
      signal: abortController.signal,
    });
    if (!res.ok) {
      const text = await res.text().catch(() => '');
      throw new CloudStreamStatusError(res.status, text);
    }
    if (!res.body) throw new Error('Cloud stream has no body');
    const reader = res.body.getReader();
    const decoder = new TextDecoder('utf-8');
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const text = decoder.decode(value, { stream: true });
      if (text) onChunk(text);
    }
    const rest = decoder.decode();
    if (rest) onChunk(rest);
    onDone();
  } catch (err) {
    onError(err);
  }
}
