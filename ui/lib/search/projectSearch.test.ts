import { describe, expect, it } from 'vitest';
import type { ProjectFile } from '../types';
import { buildNodeTree } from '../pageTree';
import { getProjectTemplate } from '../templates';
import {
  buildSearchRecords,
  findSnippet,
  formatSearchReport,
  runSearch,
  searchKeys,
  searchProjectFiles,
  type SearchHit,
} from './projectSearch';

function page(id: string, title: string, extra: Partial<ProjectFile> = {}, children: ProjectFile[] = []): ProjectFile {
  return {
    id,
    title,
    content: '',
    order: 0,
    icon: null,
    expanded: false,
    synopsis: '',
    note: '',
    state: '',
    labels: [],
    view: 'text',
    children,
    parentId: null,
    deletedAt: null,
    previousParentId: null,
    isStatic: false,
    ...extra,
  };
}

// A small story-like tree.
function storyTree(): ProjectFile[] {
  const chapter = page('ch1', 'Chapter 1', { content: '<p>The night fell over the harbour.</p>' });
  const act1 = page('act1', 'Act 1', {}, [chapter]);
  const manuscript = page('ms', 'Manuscript', {}, [act1, page('act2', 'Act 2'), page('act3', 'Act 3', { content: '<p></p>' })]);
  const characters = page('chars', 'Characters', { synopsis: 'Who is who', note: 'harbour master' });
  return [manuscript, characters, page('places', 'Places'), page('__trash_bin__', 'Trash Bin')];
}

const source = (files: ProjectFile[], contextFiles: Record<string, ProjectFile[]> = {}) => ({
  files,
  getContextFiles: (label: string) => contextFiles[label] ?? [],
});

describe('index records', () => {
  it('walks the tree in pre-order with " / " paths and empty texts for missing fields', () => {
    const records = buildSearchRecords(storyTree());
    expect(records.map((r) => r.fullPath).slice(0, 6)).toEqual([
      'Manuscript',
      'Manuscript / Act 1',
      'Manuscript / Act 1 / Chapter 1',
      'Manuscript / Act 2',
      'Manuscript / Act 3',
      'Characters',
    ]);
    const missing = buildSearchRecords([{ id: 'x', title: 'X', children: [] } as unknown as ProjectFile])[0];
    expect([missing.content, missing.synopsis, missing.note]).toEqual(['', '', '']);
  });

  it('indexes a page reached twice only once', () => {
    const child = page('c', 'Child');
    const parent = page('p', 'Parent', {}, [child]);
    expect(buildSearchRecords([parent, child]).map((r) => r.fullPath)).toEqual(['Parent', 'Parent / Child']);
  });

  it.each([
    ['title', ['title']],
    ['content', ['content']],
    ['synopsis', ['synopsis']],
    ['note', ['note']],
    ['all', ['title', 'content', 'synopsis', 'note']],
    ['summary', ['title', 'content', 'synopsis', 'note']],
  ])('search type %s searches %j', (type, keys) => {
    expect(searchKeys(type)).toEqual(keys);
  });
});

describe('searchFiles', () => {
  it('answers the error record for a blank query, and an empty list when raw', () => {
    expect(searchProjectFiles(source(storyTree()), '   ')).toEqual({ error: 'searchQuery parameter is required and cannot be empty' });
    expect(searchProjectFiles(source(storyTree()), '', 'all', false, 20, 0.3, true)).toEqual([]);
  });

  it('finds the one chapter page by title, exactly, without a relevance line', () => {
    const report = searchProjectFiles(source(storyTree()), 'chapter');
    expect(report).toEqual({
      success: true,
      content:
        'SEARCH RESULTS for "chapter":\n' +
        'Search type: all, Fuzzy: disabled\n' +
        'Found 1 result(s)\n\n' +
        '1. Chapter 1\n' +
        '   ID: ch1\n' +
        '   Path: Manuscript / Act 1 / Chapter 1\n' +
        '   Match type: title\n' +
        '   Context: "Chapter 1"\n\n',
    });
  });

  it('finds "chapter" once and "act" also in Characters in a project made from the story template', () => {
    const tree = buildNodeTree(getProjectTemplate('story')!.files);
    const chapter = searchProjectFiles(source(tree), 'chapter', 'all', false, 20, 0.3, true) as SearchHit[];
    expect(chapter.map((h) => [h.file.title, h.file.fullPath, h.matchType])).toEqual([['Chapter 1', 'Manuscript / Act 1 / Chapter 1', 'title']]);
    const act = searchProjectFiles(source(tree), 'act', 'all', false, 20, 0.3, true) as SearchHit[];
    expect(act.map((h) => h.file.title).sort()).toEqual(['Act 1', 'Act 2', 'Act 3', 'Characters']);
  });

  it('matches substrings ignoring case ("act" also finds Characters)', () => {
    const hits = searchProjectFiles(source(storyTree()), 'act', 'title', false, 20, 0.3, true) as SearchHit[];
    expect(hits.map((h) => h.file.title).sort()).toEqual(['Act 1', 'Act 2', 'Act 3', 'Characters']);
  });

  it('reports "No results found." when nothing matches, and for a project without pages', () => {
    expect(searchProjectFiles(source(storyTree()), 'zebra')).toEqual({ success: true, content: 'No results found.' });
    expect(searchProjectFiles(source([]), 'zebra')).toEqual({ success: true, content: 'No results found.' });
  });

  it('ranks match kinds title, synopsis, note, content', () => {
    const files = [
      page('a', 'Harbour', { content: 'harbour' }),
      page('b', 'B', { synopsis: 'harbour', note: 'harbour', content: 'harbour' }),
      page('c', 'C', { note: 'harbour', content: 'harbour' }),
      page('d', 'D', { content: 'the harbour' }),
    ];
    const hits = searchProjectFiles(source(files), 'harbour', 'all', false, 20, 0.3, true) as SearchHit[];
    const byId = Object.fromEntries(hits.map((h) => [h.file.id, h.matchType]));
    expect(byId).toEqual({ a: 'title', b: 'synopsis', c: 'note', d: 'content' });
  });

  it('gives fuzzy hits a relevance between 0.00 and 1.00 and no context when the text is absent', () => {
    const report = searchProjectFiles(source(storyTree()), 'Chaptr', 'title', true) as { content: string };
    expect(report.content).toMatch(/Fuzzy: enabled/);
    const relevance = report.content.match(/ {3}Relevance: (\d\.\d\d)\n/);
    expect(relevance).not.toBeNull();
    expect(Number(relevance![1])).toBeGreaterThanOrEqual(0);
    expect(Number(relevance![1])).toBeLessThanOrEqual(1);
    expect(report.content).not.toMatch(/Context:/);
  });

  it('applies the maximum after sorting by score', () => {
    const files = [page('weak', 'Xharbourx harbour-ish long title here'), page('best', 'harbour')];
    const hits = runSearch(files, 'harbour', 'title', true, 1, 0.6);
    expect(hits.map((h) => h.file.id)).toEqual(['best']);
  });

  it('searches only the pages of a context type, and treats "all" as none', () => {
    const tree = storyTree();
    const characters = tree[1];
    const s = source(tree, { Characters: [characters] });
    const typed = searchProjectFiles(s, 'harbour', 'all', false, 20, 0.3, true, 'Characters') as SearchHit[];
    expect(typed.map((h) => h.file.id)).toEqual(['chars']);
    const all = searchProjectFiles(s, 'harbour', 'all', false, 20, 0.3, true, 'all') as SearchHit[];
    expect(all.map((h) => h.file.id).sort()).toEqual(['ch1', 'chars']);
  });
});

describe('snippets', () => {
  const hitOn = (field: 'content' | 'title', text: string): SearchHit => {
    const record = buildSearchRecords([page('p', field === 'title' ? text : 'T', field === 'content' ? { content: text } : {})])[0];
    return { file: record, matches: [{ key: field, indices: [[0, 1]], value: text }], matchType: field };
  };

  it.each([
    ['near the start: no leading dots, trailing dots', 50, 1000, false, true],
    ['in the middle: dots on both sides', 500, 1000, true, true],
    ['near the end: leading dots only', 950, 1000, true, false],
  ])('%s', (_name, at, length, leading, trailing) => {
    const text = 'a'.repeat(at) + 'NEEDLE' + 'b'.repeat(length - at - 6);
    const snippet = findSnippet(hitOn('content', text), 'needle')!;
    expect(snippet.startsWith('...')).toBe(leading);
    expect(snippet.endsWith('...')).toBe(trailing);
    expect(snippet).toContain('NEEDLE');
    expect(snippet.length).toBeLessThanOrEqual(300);
  });

  it('cuts a piece longer than 300 characters to 297 and dots', () => {
    const query = 'q'.repeat(150);
    const text = 'a'.repeat(200) + query + 'b'.repeat(200);
    const snippet = findSnippet(hitOn('content', text), query)!;
    expect(snippet).toHaveLength(300);
    expect(snippet.startsWith('...')).toBe(true);
    expect(snippet.endsWith('...')).toBe(true);
  });

  it('falls back to the other fields when the match field lacks the query, and shows HTML as stored', () => {
    const record = buildSearchRecords([page('p', 'Title', { content: '<p>Some <b>word</b></p>' })])[0];
    const hit: SearchHit = { file: record, matches: [{ key: 'title', indices: [[0, 1]], value: 'Title' }], matchType: 'title' };
    expect(findSnippet(hit, 'some')).toBe('<p>Some <b>word</b></p>');
  });

  it('writes numbered entries with their lines in order', () => {
    const records = buildSearchRecords([page('a', 'One', { synopsis: 'xx' }), page('b', 'Two')]);
    const hits: SearchHit[] = [
      { file: records[0], score: 0.25, matches: [{ key: 'synopsis', indices: [[0, 1]], value: 'xx' }], matchType: 'synopsis' },
      { file: records[1], score: 0.5, matches: [], matchType: 'unknown' },
    ];
    expect(formatSearchReport('xx', 'summary', true, hits)).toBe(
      'SEARCH RESULTS for "xx":\nSearch type: summary, Fuzzy: enabled\nFound 2 result(s)\n\n' +
        '1. One\n   ID: a\n   Path: One\n   Match type: synopsis\n   Relevance: 0.75\n   Context: "xx"\n\n' +
        '2. Two\n   ID: b\n   Path: Two\n   Match type: unknown\n   Relevance: 0.50\n\n',
    );
  });
});
