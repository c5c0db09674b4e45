// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { appendResultToContent, coversWholeBlocks, insertionHtml, resultPageHtml } from './insert';

describe('what an insert puts into a page', () => {
  it.each([
    { name: 'formatted, answer as received', src: { text: 'short', originalText: '**long**' }, formatted: true, whole: true, expected: '<p><strong>long</strong></p>' },
    { name: 'plain, answer as shown', src: { text: '*short*', originalText: 'long' }, formatted: false, whole: true, expected: '<p><em>short</em></p>' },
    { name: 'one paragraph inside a block stays inline', src: { text: 'a **b**', originalText: 'a **b**' }, formatted: false, whole: false, expected: 'a <strong>b</strong>' },
    { name: 'several paragraphs stay blocks', src: { text: 'a\n\nb', originalText: 'a\n\nb' }, formatted: false, whole: false, expected: '<p>a</p>\n<p>b</p>' },
    { name: 'a remote image is left out', src: { text: '', originalText: 'A ![b](https://t.test/b.png) c' }, formatted: true, whole: false, expected: 'A  c' },
    { name: 'model markup is escaped, never inserted', src: { text: '<img src=x onerror=alert(1)>', originalText: '' }, formatted: false, whole: true, expected: '<p>&lt;img src=x onerror=alert(1)&gt;</p>' },
  ])('$name', ({ src, formatted, whole, expected }) => {
    expect(insertionHtml(src, formatted, whole)).toBe(expected);
  });

  it.each([
    { sel: { fromOffset: 0, toOffset: 5, toBlockSize: 5 }, expected: true },
    { sel: { fromOffset: 1, toOffset: 5, toBlockSize: 5 }, expected: false },
    { sel: { fromOffset: 0, toOffset: 4, toBlockSize: 5 }, expected: false },
    { sel: { fromOffset: 0, toOffset: 0, toBlockSize: 0 }, expected: true },
  ])('selection $sel covers whole blocks: $expected', ({ sel, expected }) => {
    expect(coversWholeBlocks(sel)).toBe(expected);
  });
});

describe('adding a result to a page', () => {
  const result = resultPageHtml({ text: 'shown', originalText: 'A **new** scene.' });

  it('writes rendered Markdown, not the raw answer, and no remote image', () => {
    expect(result).toBe('<p>A <strong>new</strong> scene.</p>');
    expect(resultPageHtml({ originalText: '![b](http://t.test/b.png)\n\nText' })).toBe('<p></p>\n<p>Text</p>');
  });

  it.each([
    { content: '', expected: result },
    { content: null, expected: result },
    { content: '<p>Old</p>', expected: '<p>Old</p>' + result },
  ])('appending to $content', ({ content, expected }) => {
    expect(appendResultToContent(content, result)).toBe(expected);
  });
});
