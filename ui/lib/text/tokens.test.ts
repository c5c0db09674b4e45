import { beforeAll, describe, expect, it } from 'vitest';
import llamaTokenizer from 'llama-tokenizer-js';
import { encodeTokens, loadTokenizer, TOKEN_PIECE_CHARS } from './tokens';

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
