// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { toPageHtml } from './ports';

describe('page markup written by the agent', () => {
  it.each([
    ['drops event handlers and scripts', '<p>Hi<img src="x" onerror="alert(1)"></p><script>alert(2)</script>', /onerror|script|alert/],
    ['drops script links', '<p><a href="javascript:alert(1)">x</a></p>', /javascript/],
    ['keeps only headings the editor knows', '<h4>Deep</h4>', /<h4/],
  ])('%s', (_n, html, unwanted) => {
    expect(toPageHtml(html)).not.toMatch(unwanted);
  });

  it('keeps the markup the editor knows', () => {
    expect(toPageHtml('<h2>Title</h2><p>A <strong>bold</strong> move.</p>')).toBe('<h2>Title</h2><p>A <strong>bold</strong> move.</p>');
    expect(toPageHtml('<h4>Deep</h4>')).toBe('<p>Deep</p>');
  });
});
