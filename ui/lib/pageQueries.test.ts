import { describe, expect, it } from 'vitest';
import { countWords, countWordsInPieces } from './pageQueries';
import { createDocumentNode } from './pageTree';

const words = (content: string) => countWords({ ...createDocumentNode('p'), content });

describe('words of a page', () => {
  it.each([
    ['', 0],
    ['<p>one two</p><p>three</p>', 3],
    ['<p>bo<b>ld</b> word</p>', 2],
    ['<p>end</p><p>start</p>', 2],
    ['a&nbsp;b&#160;c', 3],
    ['line<br>break', 2],
    ['a < b and c', 5],
    ['<p>\u00a0spaced\u2003out\u3000text</p>', 3],
  ])('%j has %i', (content, expected) => {
    expect(words(content)).toBe(expected);
  });

  it('are the same counted a piece per task, cut between tags', async () => {
    // longer than a piece: the cuts fall after tags, inside runs of inline markup
    const html = '<p>a wo<b>rd</b> and<i>another</i></p>'.repeat(60_000);
    expect(await countWordsInPieces(html)).toBe(words(html));
    expect(await countWordsInPieces(html, () => true)).toBeNull();
  });
});
