import { afterEach, describe, expect, it, vi } from 'vitest';
import llamaTokenizer from 'llama-tokenizer-js';
import type { TokenRequest } from './protocol';

const paragraphs = (n: number, word = 'fox') => Array.from({ length: n }, (_, i) => `<p>Line ${i}: the quick brown ${word}, naïve café 😀 jumps.</p>\n`).join('');

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.resetModules();
});

// a worker whose script never loads, as when the page may not start one
class UnloadableWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: { message: string; preventDefault(): void }) => void) | null = null;
  postMessage(): void {
    setTimeout(() => this.onerror?.({ message: 'the script did not load', preventDefault: () => undefined }), 5);
  }
  terminate(): void {}
}

// a worker answered by the worker's own handler in this thread, its messages copied as a worker's
// are; it may fail after some messages
function echoWorker(texts: number[], failAfter = Infinity) {
  return class {
    onmessage: ((event: MessageEvent) => void) | null = null;
    onerror: ((event: { message: string; preventDefault(): void }) => void) | null = null;
    private handle: ((request: TokenRequest) => Promise<void>) | null = null;
    private received = 0;
    postMessage(request: TokenRequest): void {
      if ('text' in request) texts.push(request.text.length);
      if (++this.received > failAfter) {
        setTimeout(() => this.onerror?.({ message: 'the worker stopped', preventDefault: () => undefined }), 0);
        return;
      }
      void (async () => {
        this.handle ??= (await import('./protocol')).tokenRequestHandler((answer) => this.onmessage?.({ data: structuredClone(answer) } as MessageEvent));
        await this.handle(structuredClone(request));
      })();
    }
    terminate(): void {}
  };
}

describe("the tokenizer's counts", () => {
  it.each([
    ['without workers', null],
    ['when its worker fails to load', UnloadableWorker],
  ])('are those of the tokenizer, %s', async (_name, worker) => {
    if (worker) vi.stubGlobal('Worker', worker);
    const failed = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { countTokens, loadTokenizer, tokenLength } = await import('./index');
    const page = paragraphs(300);
    await loadTokenizer();
    expect(await countTokens(page)).toBe(llamaTokenizer.encode(page).length);
    expect(await tokenLength('Hello there')).toBe(llamaTokenizer.encode('Hello there').length);
    expect(await tokenLength('')).toBe(0);
    expect(failed.mock.calls.some(([message]) => String(message).startsWith('[Tokens]'))).toBe(worker !== null);
  });

  it('give up a count still running once a later one is asked for, and answer the later one', async () => {
    const { countTokens } = await import('./index');
    const later = paragraphs(200, 'hare');
    const [first, second] = await Promise.all([countTokens(paragraphs(3000)), countTokens(later)]);
    expect(first).toBeNull();
    expect(second).toBe(llamaTokenizer.encode(later).length);
  });

  it('answer null to a count the page no longer wants', async () => {
    const { countTokens } = await import('./index');
    expect(await countTokens(paragraphs(10), () => true)).toBeNull();
  });

  it.each([
    ['its worker', Infinity],
    ['a worker that stops while the text is handed over', 2],
  ])('of a page of megabytes reach %s a part at a time and are those of the whole text', async (_name, failAfter) => {
    const texts: number[] = [];
    vi.stubGlobal('Worker', echoWorker(texts, failAfter));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { countTokens, TEXT_PART_LENGTH } = await import('./index');
    const tokens = await import('../../lib/text/tokens');
    // one paragraph again and again, so that the count is quick; the first part ends inside the
    // character of two code units
    const line = '<p>the quick brown fox, naïve café 😀 jumps.</p>\n';
    const lead = 'x'.repeat((TEXT_PART_LENGTH - line.indexOf('😀') - 1) % line.length);
    const page = lead + line.repeat(Math.ceil((3.5 * TEXT_PART_LENGTH) / line.length));
    expect(page.charCodeAt(TEXT_PART_LENGTH - 1)).toBe('😀'.charCodeAt(0));
    await tokens.loadTokenizer();
    expect(await countTokens(page)).toBe(await tokens.countTokens(page));
    expect(texts.length).toBeGreaterThan(1);
    expect(Math.max(...texts)).toBeLessThanOrEqual(TEXT_PART_LENGTH);
  });
});
