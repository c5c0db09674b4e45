import { beforeAll, describe, expect, it, beforeEach } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { reactive } from 'vue';
import { buildNodeTree, createDocumentNode, createTrashBinNode } from '../../lib/pageTree';
import { expandFileMentions } from '../../lib/text/html';
import type { ProjectFile } from '../../lib/types';
import { createFilesState } from './state';
import { createFilesReadActions } from './read';
import { useFilesStore } from '../files';
import { filesPorts } from '../files.ports';
import { isolatedFilesPorts } from '../../test-support/storePorts';
import { loadTokenizer } from '../../lib/text/tokens';

beforeAll(() => loadTokenizer());

function page(id: string, title: string, extra: Partial<ProjectFile> = {}): ProjectFile {
  return { ...createDocumentNode(title), id, ...extra };
}

/** Manuscript/Act 1/Chapter 1, Notes, and the trash bin holding "Old" — parents set as a load does. */
function fixture() {
  const story = { label: 'Story', color: 'blue' };
  const pages = [
    page('m', 'Manuscript', { order: 0, content: '<p>one two three</p>' }),
    page('a1', 'Act 1', { parentId: 'm', content: '<p>x</p>', settings: { contextType: story }, synopsis: 'The start' }),
    page('c1', 'Chapter 1', { parentId: 'a1', content: '<h1>Big</h1><p>Text</p>', settings: { contextType: story }, dirty: true }),
    page('n', 'Notes', { order: 1, content: '', settings: { contextType: { label: 'Other', color: 'red' } } }),
    { ...createTrashBinNode(), order: 2 },
    page('old', 'Old', { parentId: '__trash_bin__', content: '  ', settings: { contextType: story }, dirty: true }),
  ];
  const state = reactive(createFilesState());
  state.files = buildNodeTree(pages);
  const read = createFilesReadActions(state);
  read.initialiseParents(state.files, null);
  const get = (id: string) => read.getFile(id)!;
  return { state, read, get };
}

describe('page paths and names', () => {
  const { read, get } = fixture();
  it.each([
    ['root with title', () => read.getFileNameWithPath(get('m')), 'Manuscript'],
    ['root without title', () => read.getFileNameWithPath(get('m'), false), ''],
    ['two levels down', () => read.getFileNameWithPath(get('c1')), 'Manuscript/Act 1/Chapter 1'],
    ['two levels down without title', () => read.getFileNameWithPath(get('c1'), false), 'Manuscript/Act 1'],
    ['in the trash', () => read.getFileNameWithPath(get('old')), 'Trash Bin/Old'],
    ['no page', () => read.getFileNameWithPath(null), null],
    ['named root', () => read.getFileNameAndFileNameWithPath(get('n')), 'Notes'],
    ['named child', () => read.getFileNameAndFileNameWithPath(get('c1')), 'Chapter 1 in "Manuscript/Act 1/Chapter 1"'],
    ['named nothing', () => read.getFileNameAndFileNameWithPath(undefined), null],
    ['ancestors nearest first', () => read.getAllFileParents(get('c1')).map((p) => p.id), ['a1', 'm']],
    ['dirty pages, trash included', () => read.getDirtyFiles().map((p) => p.id), ['c1', 'old']],
  ])('%s', (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe('word counts', () => {
  it.each([
    ['two words hidden', '<p>two words</p>', true, false, null],
    ['three words shown', '<p>three small words</p>', true, false, '3 words'],
    ['an empty page has no words', '', false, false, '0 words'],
    ['paragraph breaks separate words', '<p>one two</p><p>three</p><h2>four</h2><ul><li>five</li><li>six</li></ul>', false, false, '6 words'],
    ['line breaks and no-break spaces separate words', '<p>one<br>two&nbsp;three</p>', false, false, '3 words'],
    ['inline marks keep a word whole', '<p><strong>bo</strong>ld and <a href="x">lin</a>ked</p>', false, false, '3 words'],
  ])('%s', (_name, content, hideTiny, nested, expected) => {
    const { read } = fixture();
    expect(read.getTextWords(page('p', 'P', { content }), hideTiny, nested)).toBe(expected);
  });

  it('nested counts add the children, each child hidden when tiny', () => {
    const { read, get } = fixture();
    // Manuscript "<p>one two three</p>" = 3, Act 1 "<p>x</p>" = 1, Chapter 1 = 2 ("<h1>Big</h1><p>Text</p>")
    expect(read.getNestedWordsCount(get('m'), false)).toBe(6);
    expect(read.getNestedWordsCount(get('m'), true)).toBe(3);
    expect(read.getTextWords(get('m'), false, true)).toBe('6 words');
  });

  it('counts the open page', () => {
    const { state, read, get } = fixture();
    expect(read.getCurrentTextWords()).toBe(0);
    expect(read.getCurrentTextTokens()).toBeUndefined();
    state.selectedFile = get('m');
    expect(read.getCurrentTextWords()).toBe(3);
    expect(read.getCurrentTextTokens()!.length).toBeGreaterThan(3);
  });
});

describe('context text', () => {
  it('gathers pages of a context type in pre-order, trash included', () => {
    const { read } = fixture();
    expect(read.getContextFiles('Story').map((p) => p.id)).toEqual(['a1', 'c1', 'old']);
    expect(read.getContextText('Story')).toBe(
      '### FILE Act 1 in "Manuscript/Act 1":\nx\n\n' +
        '### FILE Chapter 1 in "Manuscript/Act 1/Chapter 1":\nBig\n===\n\nText\n\n' +
        '### FILE Old in "Trash Bin/Old":\n(empty file)\n\n',
    );
    expect(read.getContextSummary('Story')).toBe(
      '### FILE Act 1 in "Manuscript/Act 1" (SUMMARY):\nThe start\n\n' +
        '### FILE Chapter 1 in "Manuscript/Act 1/Chapter 1" (SUMMARY):\n(no summary)\n\n' +
        '### FILE Old in "Trash Bin/Old" (SUMMARY):\n(no summary)\n\n',
    );
  });

  it.each(['Nobody', ''])('a label no page has (%j) gives empty text', (label) => {
    const { read } = fixture();
    expect(read.getContextText(label)).toBe('');
    expect(read.getContextSummary(label)).toBe('');
  });
});

describe('queries and temporary meta', () => {
  it('filters with a test, recursively or not', () => {
    const { state, read } = fixture();
    const hasContent = (p: ProjectFile) => !!p.content.trim();
    expect((read.queryFiles(hasContent, state.files, false) as ProjectFile[]).map((p) => p.id)).toEqual(['m']);
    expect((read.queryFiles(hasContent, state.files, true) as ProjectFile[]).map((p) => p.id)).toEqual(['m', 'a1', 'c1']);
  });

  it('keeps memory-only values per page', () => {
    const { read, get } = fixture();
    read.setTemporaryFileMetaProperty(get('m'), 'context-p1', ['Current File']);
    expect(read.getTemporaryFileMetaProperty(get('m'), 'context-p1')).toEqual(['Current File']);
    expect(read.getTemporaryFileMetaProperty(get('n'), 'context-p1')).toBeUndefined();
    expect(read.getTemporaryFileMetaProperty(null, 'context-p1')).toBeUndefined();
  });
});

describe('the store', () => {
  beforeEach(() => {
    setActivePinia(createPinia());
    filesPorts.install(isolatedFilesPorts());
  });

  it('file mentions are expanded with the open project', () => {
    const store = useFilesStore();
    store.files = buildNodeTree([page('x', 'X', { content: '<p>Inside</p>' })]);
    const html = '<p>See <span class="mention" data-type="file" data-id="x">@X</span></p>';
    expect(expandFileMentions(html)).toBe('See Inside\n\n');
  });
});
