import { beforeAll, describe, expect, it, vi } from 'vitest';
import llamaTokenizer from 'llama-tokenizer-js';
import { COUNT_PIECE_CHARS, countTokens, encodeTokens, loadTokenizer, TOKEN_PIECE_CHARS } from './tokens';

beforeAll(() => loadTokenizer());

const paragraphs = (n: number) => Array.from({ length: n }, (_, i) => `<p>Line ${i}: the quick brown fox, naïve café 😀 jumps.</p>\n`).join('');

describe('token ids of a long text', () => {
  it.each([
    ['paragraphs', paragraphs(800)],
    ['emoji between spaces', '😀 '.repeat(TOKEN_PIECE_CHARS)],
    ['lines without spaces', `${'y'.repeat(90)}\n`.repeat(400)],
  ])('are those of the whole text at once where it has white space: %s', (_name, text) => {
    expect(text.length).toBeGreaterThan(TOKEN_PIECE_CHARS * 2);
    expect(encodeTokens(text)).toEqual(llamaTokenizer.encode(text));
  });

  it.each([
    ['one long word', 'x'.repeat(TOKEN_PIECE_CHARS * 3 + 17)],
    ['emoji without white space', '😀'.repeat(TOKEN_PIECE_CHARS)],
  ])('differ by at most one token per cut in a text without white space: %s', (_name, text) => {
    const cuts = Math.ceil(text.length / TOKEN_PIECE_CHARS);
    const whole = llamaTokenizer.encode(text).length;
    expect(Math.abs(encodeTokens(text).length - whole)).toBeLessThanOrEqual(cuts);
    // a surrogate pair is never cut: no unknown-character fallback
    expect(encodeTokens(text)).not.toContain(0);
  });
});

describe('the token count of a page', () => {
  // the count runs when the writer pauses: what it encodes at once holds back the next key
  it('is the length of its token ids, and a recount after an edit encodes only the edited piece, about a paragraph', async () => {
    const page = paragraphs(1500);
    expect(await countTokens(page)).toBe(encodeTokens(page).length);

    const middle = page.indexOf('<p>Line 750:');
    const edited = page.slice(0, middle) + '<p>Line 750: the quick brown fox, naïve café 😀 jumps and jumps.</p>\n' + page.slice(page.indexOf('<p>Line 751:'));
    const encode = vi.spyOn(llamaTokenizer, 'encode');
    let count: number | null;
    let encoded: number[];
    try {
      count = await countTokens(edited);
      encoded = encode.mock.calls.map(([text]) => text.length);
    } finally {
      encode.mockRestore();
    }
    expect(count).toBe(encodeTokens(edited).length);
    expect(encoded.length).toBeGreaterThan(0);
    expect(encoded.reduce((sum, n) => sum + n, 0)).toBeLessThanOrEqual(COUNT_PIECE_CHARS);
  });

  it('encodes nothing when going back to a page counted just before another one', async () => {
    const first = paragraphs(1500);
    const second = paragraphs(1400).replaceAll('fox', 'hare');
    await countTokens(first);
    await countTokens(second);
    const encode = vi.spyOn(llamaTokenizer, 'encode');
    let count: number | null;
    let calls: number;
    try {
      count = await countTokens(first);
      calls = encode.mock.calls.length;
    } finally {
      encode.mockRestore();
    }
    expect(count).toBe(encodeTokens(first).length);
    expect(calls).toBe(0);
  });

  it('stops once a later count is asked for', async () => {
    let asked = 0;
    expect(await countTokens(paragraphs(2000), () => ++asked > 2)).toBeNull();
  });
});
