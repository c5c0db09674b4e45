// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { buildHtmlDocument, pageMarkup, type PageForExport } from './htmlDocument';

const page = (title: string, content = '', children: PageForExport[] = []): PageForExport => ({ title, content, children });

/** What a reader of the file sees: the titles with their size digit, in document order. */
function headings(html: string): string[] {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  return [...doc.querySelectorAll('span.title')].map((s) => `${s.className.replace('title is-size-', '')}:${s.textContent}`);
}

const SPACER = '<div class="container mb-6"></div>';

describe('the exported document', () => {
  it.each([
    ['a page alone', page('Only'), ['1:Only']],
    ['a child and a grandchild', page('Book', '', [page('Part', '', [page('Scene')])]), ['1:Book', '2:Part', '3:Scene']],
    [
      'siblings keep their order',
      page('Book', '', [page('B first'), page('A second'), page('C third')]),
      ['1:Book', '2:B first', '2:A second', '2:C third'],
    ],
    [
      'six levels: everything from the fifth on is at size 5',
      page('L1', '', [page('L2', '', [page('L3', '', [page('L4', '', [page('L5', '', [page('L6')])])])])]),
      ['1:L1', '2:L2', '3:L3', '4:L4', '5:L5', '5:L6'],
    ],
    ['titles stay text', page('<b>Bold</b> & "q"', '', [page("<img src=x onerror=alert(1)>")]), ['1:<b>Bold</b> & "q"', '2:<img src=x onerror=alert(1)>']],
  ])('%s', (_label, root, expected) => {
    const html = buildHtmlDocument(root);
    expect(headings(html)).toEqual(expected);
    expect(html).not.toMatch(/<b>Bold|<img src=x/);
  });

  it('closes each page with its spacer after its children', () => {
    const markup = pageMarkup(page('Book', '<p>b</p>', [page('Part', '<p>p</p>', [page('Scene', '<p>s</p>')])]));
    const block = (size: number, title: string, body: string) =>
      `<div class="container page mb-6"><div><span class="title is-size-${size}">${title}</span></div><div>${body}</div></div>`;
    expect(markup).toBe(
      block(1, 'Book', '<p>b</p>') + block(2, 'Part', '<p>p</p>') + block(3, 'Scene', '<p>s</p>') + SPACER + SPACER + SPACER,
    );
  });

  it.each([
    ['a placeholder in the content', '<p>{{content}} and {{content}}</p>', '<p>{{content}} and {{content}}</p>'],
    ['replacement patterns', '<p>$& $1 $$ $`</p>', "<p>$&amp; $1 $$ $`</p>"],
    ['a script', '<p>kept</p><script>alert(1)</script>', '<p>kept</p>'],
    ['an event handler', '<p onclick="alert(1)">kept</p>', '<p>kept</p>'],
    ['formatting', '<p><strong>b</strong> <em>i</em></p>', '<p><strong>b</strong> <em>i</em></p>'],
  ])('copies the content safely: %s', (_label, content, expected) => {
    const html = buildHtmlDocument(page('T', content));
    expect(html).toContain(`<span class="title is-size-1">T</span></div><div>${expected}</div></div>${SPACER}</section>`);
    expect(html).not.toMatch(/<script|onclick/);
  });

  it('is one document with its head, body section and print rules', () => {
    const doc = new DOMParser().parseFromString(buildHtmlDocument(page('T')), 'text/html');
    expect(doc.documentElement.lang).toBe('en');
    expect(doc.title).toBe('Document');
    expect(doc.querySelector('link[rel="stylesheet"]')?.getAttribute('href')).toMatch(/bulma@1\.0\.2\/.*bulma\.min\.css$/);
    expect(doc.querySelectorAll('body > section.section.has-text-dark > .page')).toHaveLength(1);
    expect(doc.querySelector('style')?.textContent).toContain('break-after: page');
  });
});
