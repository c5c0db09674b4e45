import { describe, expect, it } from 'vitest';
import { createDocumentNode } from './pageTree';
import { keptVersionOf, keptVersionsOf, parseKeptVersions, withKeptVersion, withoutKeptVersion, type KeptVersion } from './saveConflicts';

const version = (id: string, content = '<p>mine</p>'): KeptVersion => ({ id, title: id, content, synopsis: '', note: '', etag: 'e1' });

describe('kept versions of refused pages', () => {
  it('takes the text fields and the tag of a page', () => {
    const page = { ...createDocumentNode('Alpha'), content: '<p>a</p>', synopsis: 's', note: 'n', etag: 'e7' };
    expect(keptVersionOf(page)).toEqual({ id: page.id, title: 'Alpha', content: '<p>a</p>', synopsis: 's', note: 'n', etag: 'e7' });
  });

  it('keeps one version per page and project, and forgets a project with none left', () => {
    let all = withKeptVersion({}, 'p1', version('a'));
    all = withKeptVersion(all, 'p1', version('a', '<p>newer</p>'));
    all = withKeptVersion(all, 'p2', version('b'));
    expect(keptVersionsOf(all, 'p1').map((v) => v.content)).toEqual(['<p>newer</p>']);
    all = withoutKeptVersion(all, 'p1', 'a');
    expect(Object.keys(all)).toEqual(['p2']);
    expect(keptVersionsOf(all, 'p1')).toEqual([]);
  });

  it.each([
    ['nothing stored', null, {}],
    ['broken text', '{"p1":', {}],
    ['a list', '[1,2]', {}],
    ['a version under another id', JSON.stringify({ p1: { x: version('a') } }), {}],
    ['a version without content', JSON.stringify({ p1: { a: { ...version('a'), content: 3 } } }), {}],
    ['one good and one bad', JSON.stringify({ p1: { a: version('a'), b: 'no' } }), { p1: { a: version('a') } }],
  ])('reads %s', (_name, text, expected) => {
    expect(parseKeptVersions(text)).toEqual(expected);
  });
});
