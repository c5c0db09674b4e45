import { describe, expect, it } from 'vitest';
import { CHANGED_SINCE, FOUND_TWICE, KEPT_PAGE, PAGE_GONE, changedTitles, planUndo, type PageEdit } from './changes';

const edit = (before: string, after: string, passage?: [string, string], extra: Partial<PageEdit> = {}): PageEdit => ({
  pageId: 'p',
  title: 'Chapter',
  field: 'content',
  before,
  after,
  passage: passage && { before: passage[0], after: passage[1] },
  ...extra,
});

describe('taking back one reply', () => {
  it.each([
    ['the page still holds the agent\'s version', [edit('<p>a</p>', '<p>b</p>', ['a', 'b'])], '<p>b</p>', { writes: ['<p>a</p>'], removals: [], notUndone: [] }],
    ['the writer typed elsewhere in the page', [edit('<p>x</p><p>a</p>', '<p>x</p><p>b</p>', ['<p>a</p>', '<p>b</p>'])], '<p>x typed</p><p>b</p>', { writes: ['<p>x typed</p><p>a</p>'], removals: [], notUndone: [] }],
    ['the writer changed the agent\'s passage', [edit('<p>a</p>', '<p>b</p>', ['<p>a</p>', '<p>b</p>'])], '<p>b!</p>', { writes: [], removals: [], notUndone: [{ title: 'Chapter', reason: CHANGED_SINCE }] }],
    ['the agent\'s passage is now there twice', [edit('<p>a</p>', '<p>b</p>', ['<p>a</p>', '<p>b</p>'])], '<p>b</p><p>b</p>', { writes: [], removals: [], notUndone: [{ title: 'Chapter', reason: FOUND_TWICE }] }],
    ['the page is gone', [edit('<p>a</p>', '<p>b</p>', ['a', 'b'])], null, { writes: [], removals: [], notUndone: [{ title: 'Chapter', reason: PAGE_GONE }] }],
    ['a summary changed since', [edit('old', 'agent', undefined, { field: 'synopsis' })], 'writer', { writes: [], removals: [], notUndone: [{ title: 'Chapter', reason: CHANGED_SINCE }] }],
    ['a page the agent made, untouched', [edit('', '<p>new</p>', undefined, { created: true })], '<p>new</p>', { writes: [], removals: ['p'], notUndone: [] }],
    ['a page the agent made, written in since', [edit('', '<p>new</p>', undefined, { created: true })], '<p>new and mine</p>', { writes: [], removals: [], notUndone: [{ title: 'Chapter', reason: KEPT_PAGE }] }],
    ['a page the agent made, deleted since', [edit('', '<p>new</p>', undefined, { created: true })], null, { writes: [], removals: [], notUndone: [] }],
    [
      'two edits of one page, latest first, with typing between',
      [edit('<p>a</p><p>c</p>', '<p>b</p><p>c</p>', ['<p>a</p>', '<p>b</p>']), edit('<p>b</p><p>c</p>', '<p>b</p><p>d</p>', ['<p>c</p>', '<p>d</p>'])],
      '<p>b</p><p>d</p><p>typed</p>',
      { writes: ['<p>b</p><p>c</p><p>typed</p>', '<p>a</p><p>c</p><p>typed</p>'], removals: [], notUndone: [] },
    ],
  ])('%s', (_name, edits, now, expected) => {
    const plan = planUndo(edits, () => now);
    expect({ writes: plan.writes.map((w) => w.value), removals: plan.removals, notUndone: plan.notUndone }).toEqual(expected);
  });

  it('names each changed page once', () => {
    expect(changedTitles({ edits: [edit('', 'a'), edit('', 'b', undefined, { title: 'Notes' }), edit('', 'c')] })).toEqual(['Chapter', 'Notes']);
  });
});
