import { describe, expect, it } from 'vitest';
import { CloudAnswerSplitter, CloudStreamStatusError, parseCloudMeta, streamCloudPost } from './cloudStream';

const ANSWER = 'Hällo wörld ✓ <b>';
const WIRE = ANSWER + '[[META]][[STATS]]{"inputTokens":10,"outputTokens":5}';

function splitAt(text: string, cuts: number[]): string[] {
  const out: string[] = [];
  let from = 0;
  for (const c of cuts) {
    out.push(text.slice(from, c));
    from = c;
  }
  out.push(text.slice(from));
  return out;
}

describe('cloud answer splitting', () => {
  it('finds the marker wherever two chunks meet', () => {
    for (let cut = 0; cut <= WIRE.length; cut++) {
      for (const second of [cut, Math.min(WIRE.length, cut + 3)]) {
        const s = new CloudAnswerSplitter();
        let shown = '';
        for (const chunk of splitAt(WIRE, [cut, second])) shown += s.push(chunk);
        expect(s.text, `cut at ${cut}/${second}`).toBe(ANSWER);
        expect(s.meta).toBe('[[STATS]]{"inputTokens":10,"outputTokens":5}');
        // what was handed on as answer pieces never holds the whole marker
        expect(shown.includes('[[META]]')).toBe(false);
      }
    }
  });

  it('works with one character per chunk', () => {
    const s = new CloudAnswerSplitter();
    for (const ch of WIRE) s.push(ch);
    expect(s.text).toBe(ANSWER);
  });

  it('keeps text after a later marker inside the meta text', () => {
    const s = new CloudAnswerSplitter();
    s.push('a[[META]][[INFO]]x');
    s.push('[[META]]y');
    expect(s.text).toBe('a');
    expect(s.meta).toBe('[[INFO]]x[[META]]y');
  });

  it.each([
    ['[[INFO]]Daily limit near', { kind: 'info', message: 'Daily limit near' }],
    ['[[ERROR]]Quota exceeded', { kind: 'error', message: 'Quota exceeded' }],
    ['[[STATS]]{"inputTokens":10,"outputTokens":5}', { kind: 'stats', stats: { inputTokens: 10, outputTokens: 5 } }],
    ['[[STATS]]not json', { kind: 'none' }],
    ['[[OTHER]]x', { kind: 'none' }],
  ])('reads meta %s', (meta, expected) => {
    expect(parseCloudMeta(meta)).toEqual(expected);
  });
});

function bytesResponse(status: number, parts: Uint8Array[]): Response {
  const stream = new ReadableStream<Uint8Array>({
    start(c) {
      for (const p of parts) c.enqueue(p);
      c.close();
    },
  });
  return new Response(stream, { status });
}

async function collect(status: number, parts: Uint8Array[]) {
  const chunks: string[] = [];
  let done = false;
  let error: unknown = null;
  let seen: { url: string; init: RequestInit } | null = null;
  const fakeFetch = (async (url: string, init: RequestInit) => {
    seen = { url, init };
    return bytesResponse(status, parts);
  }) as unknown as typeof fetch;
  await streamCloudPost(
    'tok',
    { a: 1 },
    (t) => chunks.push(t),
    () => (done = true),
    (e) => (error = e),
    new AbortController(),
    'Prompt',
    'ChatPromptStream',
    'http://x/',
    fakeFetch,
  );
  return { text: chunks.join(''), done, error, seen: seen! as { url: string; init: RequestInit } };
}

describe('cloud stream transport', () => {
  it('joins a UTF-8 character split across chunks', async () => {
    const bytes = new TextEncoder().encode('aé✓b');
    for (let cut = 1; cut < bytes.length; cut++) {
      const r = await collect(200, [bytes.slice(0, cut), bytes.slice(cut)]);
      expect(r.text).toBe('aé✓b');
      expect(r.done).toBe(true);
    }
  });

  it('sends the bare token and the stream headers to controller/action', async () => {
    const r = await collect(200, []);
    expect(r.seen.url).toBe('http://x/Prompt/ChatPromptStream');
    expect(r.seen.init.headers).toEqual({
      Accept: 'text/event-stream',
      'Content-Type': 'application/json',
      Authorization: 'tok',
    });
    expect(r.seen.init.body).toBe('{"a":1}');
  });

  it.each([401, 500, 302])('fails on status %i without passing the body on as answer', async (status) => {
    const r = await collect(status, [new TextEncoder().encode('Internal error page')]);
    expect(r.text).toBe('');
    expect(r.done).toBe(false);
    expect(r.error).toBeInstanceOf(CloudStreamStatusError);
    expect((r.error as CloudStreamStatusError).status).toBe(status);
  });
});
