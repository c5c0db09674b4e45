// A small client for server-sent events over a streamed fetch response, used by the server-side
// agent. The parser is separate so that it can be fed any split of the body.
import { cloudApiBaseUrl } from './cloudApi';

export interface SseEvent {
  event: string;
  data: unknown;
  id: string | null;
}

export class SseHttpError extends Error {
  constructor(
    message: string,
    readonly status?: number,
    readonly responseText?: string,
  ) {
    super(message);
  }
}

/** Feeds decoded text in pieces; complete events come out through `dispatch`. */
export function createSseParser(dispatch: (event: SseEvent) => void) {
  let buffer = '';
  let name = '';
  let data: string[] = [];
  let id: string | null = null;

  function flush(): void {
    if (data.length) {
      const joined = data.join('\n');
      let value: unknown = joined;
      try {
        value = JSON.parse(joined);
      } catch {
        // not JSON: the text as it is
      }
      dispatch({ event: name || 'message', data: value, id });
    }
    name = '';
    data = [];
    id = null;
  }

  function line(text: string): void {
    if (text === '' || text === '\r') return flush();
    if (text.startsWith(':')) return;
    const colon = text.indexOf(':');
    if (colon < 0) return;
    const field = text.slice(0, colon);
    let value = text.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    if (value.endsWith('\r')) value = value.slice(0, -1);
    if (field === 'data') data.push(value);
    else if (field === 'event') name = value;
    else if (field === 'id') id = value;
  }

  return {
    push(piece: string): void {
      buffer += piece;
      const lines = buffer.split('\n');
      buffer = lines.pop() ?? '';
      for (const text of lines) line(text);
    },
    /** The body ended: an unfinished last line is dropped, an unclosed event is still delivered. */
    end(): void {
      buffer = '';
      flush();
    },
  };
}

export interface SseOptions {
  method: string;
  path: string;
  body?: unknown;
  query?: Record<string, string> | null;
  onMessage?: (data: unknown) => void;
  onEvent?: (event: SseEvent) => void;
  onComplete?: () => void;
  onError?: (error: Error) => void;
  signal?: AbortSignal;
  handlers?: Record<string, (data: unknown, id: string | null) => void>;
  authorization?: string | null;
  /** The fetch to use (tests); the global one otherwise. */
  fetchImpl?: typeof fetch;
  baseUrl?: string;
}

export async function streamServerSentEvents(options: SseOptions): Promise<void> {
  const signal = options.signal;
  let reader: ReadableStreamDefaultReader<Uint8Array> | null = null;
  let finished = false;
  try {
    const query = options.query && Object.keys(options.query).length ? '?' + new URLSearchParams(options.query).toString() : '';
    const headers: Record<string, string> = { Accept: 'text/event-stream', 'Content-Type': 'application/json' };
    if (options.authorization) headers.Authorization = options.authorization;
    const response = await (options.fetchImpl ?? fetch)((options.baseUrl ?? cloudApiBaseUrl) + options.path + query, {
      method: options.method,
      headers,
      body: options.body === undefined ? undefined : JSON.stringify(options.body),
      signal,
    });
    if (!response.ok) {
      const text = await response.text().catch(() => '');
      throw new SseHttpError(`HTTP error in SSE streaming. Status: ${response.status}. Details: ${text}`, response.status, text);
    }
    if (!response.body) throw new SseHttpError('Response body is null.');
    const parser = createSseParser((event) => {
      // an event its handlers cannot take is skipped: the stream and the turn go on
      try {
        options.handlers?.[event.event]?.(event.data, event.id);
        options.onMessage?.(event.data);
        options.onEvent?.(event);
      } catch (error) {
        console.error('[SSE] An event could not be handled and was skipped:', error, event);
      }
    });
    reader = response.body.getReader();
    const decoder = new TextDecoder('utf-8');
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parser.push(decoder.decode(value, { stream: true }));
    }
    finished = true;
    parser.push(decoder.decode());
    parser.end();
    options.onComplete?.();
  } catch (error) {
    if (signal?.aborted) return;
    const failure = error instanceof Error ? error : new Error(String(error));
    if (options.onError) options.onError(failure);
    else throw new Error('SSE streaming error: ' + failure.message);
  } finally {
    // whatever ended the turn, the connection is closed
    if (reader && !finished) reader.cancel().catch(() => {});
  }
}
