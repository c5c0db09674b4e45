import { afterEach, describe, expect, it, vi } from 'vitest';
import llamaTokenizer from 'llama-tokenizer-js';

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
});
