import { describe, expect, it } from 'vitest';
import type { ProjectFile } from '../types';
import { highlightMatches, moveSelection, searchPages, snippetAround } from './searchDialog';

function page(fields: Partial<ProjectFile>): ProjectFile {
  return { id: fields.title ?? 'p', title: '', content: '', synopsis: '', note: '', icon: null, state: null, children: [], ...fields } as ProjectFile;
}

describe('highlightMatches', () => {
  it.each([
    ['a (b) a.b axb', '(b)', 'a <span class="highlight">(b)</span> a.b axb'],
    ['a.b axb', '.', 'a<span class="highlight">.</span>b axb'],
    ['Mist mist MIST', 'mist', '<span class="highlight">Mist</span> <span class="highlight">mist</span> <span class="highlight">MIST</span>'],
    ['<img src=x onerror=alert(1)>', 'img', '&lt;<span class="highlight">img</span> src=x onerror=alert(1)&gt;'],
    ['a*+?[b]', '*+?[', 'a<span class="highlight">*+?[</span>b]'],
  ])('%s / %s', (text, query, html) => {
    expect(highlightMatches(text, query)).toBe(html);
  });
});

describe('searchPages', () => {
  it('escapes every field before highlighting and matches literally', () => {
    const pages = [
      page({ title: '<b onclick="x()">Storm (draft)</b>', content: '<p>the storm (rising) here</p>', synopsis: 'a <i>storm (</i>', note: '<script>storm (</script>' }),
      page({ title: 'Storms', content: 'stormy weather' }),
    ];
    const groups = searchPages(pages, 'storm (');
    expect(groups.titles.map((e) => e.annotation)).toEqual(['&lt;b onclick=&quot;x()&quot;&gt;<span class="highlight">Storm (</span>draft)&lt;/b&gt;']);
    expect(groups.texts.map((e) => e.annotation)).toEqual(['... the <span class="highlight">storm (</span>rising) here ...']);
    expect(groups.synopses[0].annotation).toBe('...a &lt;i&gt;<span class="highlight">storm (</span>&lt;/i&gt;...');
    expect(groups.notes[0].annotation).toBe('...&lt;script&gt;<span class="highlight">storm (</span>&lt;/script&gt;...');
  });

  it('reads page text as shown, so "&" matches once and is escaped once', () => {
    const groups = searchPages([page({ title: 'A', content: '<p>Tom &amp; Jerry &lt;3</p>' })], '& j');
    expect(groups.texts.map((e) => e.annotation)).toEqual(['... Tom <span class="highlight">&amp; J</span>erry &lt;3 ...']);
  });

  it('gives one snippet around the first of two occurrences in a note', () => {
    const note = 'x'.repeat(30) + 'key' + 'y'.repeat(30) + 'key';
    const groups = searchPages([page({ title: 'A', note })], 'key');
    expect(groups.notes).toHaveLength(1);
    expect(groups.notes[0].annotation).toBe('...' + 'x'.repeat(20) + '<span class="highlight">key</span>' + 'y'.repeat(20) + '...');
  });

  it('keeps ten title entries, visiting children depth first', () => {
    const child = page({ title: 'Chapter child' });
    const pages = [page({ title: 'Chapter 0', children: [child] }), ...Array.from({ length: 10 }, (_, i) => page({ title: `Chapter ${i + 1}` }))];
    const titles = searchPages(pages, 'chapter').titles.map((e) => e.file.title);
    expect(titles).toEqual(['Chapter 0', 'Chapter child', ...Array.from({ length: 8 }, (_, i) => `Chapter ${i + 1}`)]);
  });

  it('finds nothing for an empty query', () => {
    expect(searchPages([page({ title: 'x' })], '').titles).toEqual([]);
  });

  it('returns null from a snippet without a match', () => {
    expect(snippetAround('abc', 'z')).toBeNull();
  });
});

describe('moveSelection', () => {
  it.each([
    [0, 3, 'ArrowDown', 1],
    [2, 3, 'ArrowDown', 0],
    [-1, 3, 'ArrowDown', 0],
    [0, 3, 'ArrowUp', 2],
    [-1, 3, 'ArrowUp', 2],
    [2, 3, 'ArrowUp', 1],
    [0, 0, 'ArrowDown', -1],
  ] as const)('from %i of %i with %s gives %i', (index, count, key, expected) => {
    expect(moveSelection(index, count, key)).toBe(expected);
  });
});
