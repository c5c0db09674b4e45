// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { cleanPassage, toPageHtml } from './aiAgentChat';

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

describe('a passage the agent writes into a page', () => {
  const page = '<p>The keeper climbed the stairs.</p><p>Then he slept.</p>';
  it.each([
    ['stays as written, signs included', 'climbed', 'paid $& 5 & more', 'paid $& 5 & more'],
    ['stays as written across paragraphs', 'stairs.</p><p>Then', 'steps.</p><p>Later', 'steps.</p><p>Later'],
    ['loses its handlers', 'climbed', 'ran<img src="data:image/png;base64,AA==" onerror="alert(1)">', 'ran<img src="data:image/png;base64,AA==">'],
    ['loses its scripts', 'climbed', 'ran<script>alert(1)</script>', 'ran'],
  ])('%s', (_n, oldString, passage, expected) => {
    expect(cleanPassage(passage, page.replace(oldString, () => passage))).toBe(expected);
  });
});
