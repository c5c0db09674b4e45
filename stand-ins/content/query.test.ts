import { describe, expect, it } from 'vitest';
import { parseQuery, runQuery, type Item } from './query.ts';

const items: Item[] = [
  { id: 3, status: 'published', sort: 2, name: 'Gamma', tags: ['Claude', 'Speed: Fast'], category: 'Cloud', rank: null },
  { id: 1, status: 'published', sort: 1, name: 'Alpha', tags: ['ChatGPT'], category: 'Cloud', rank: 5 },
  { id: 2, status: 'draft', sort: 1, name: 'Beta', tags: [], category: 'Ollama', rank: 7 },
  { id: 4, status: 'published', sort: 2, name: 'Delta notes', tags: ['Claude'], category: 'Ollama', rank: 9 },
];

const ids = (query: string) => runQuery(items, parseQuery(new URLSearchParams(query))).map((item) => item.id);
const json = (value: unknown) => encodeURIComponent(JSON.stringify(value));

describe('item queries', () => {
  it.each([
    ['no query: primary key order', '', [1, 2, 3, 4]],
    ['JSON filter with _eq', `filter=${json({ status: { _eq: 'published' } })}`, [1, 3, 4]],
    ['bracket filter', 'filter[status][_eq]=published&filter[category][_eq]=Ollama', [4]],
    ['two fields in one filter', `filter=${json({ status: { _eq: 'published' }, category: { _eq: 'Cloud' } })}`, [1, 3]],
    ['_in over a list', `filter=${json({ id: { _in: [4, 2] } })}`, [2, 4]],
    ['_in as comma text against numbers', 'filter[id][_in]=1,3', [1, 3]],
    ['_neq', `filter=${json({ category: { _neq: 'Cloud' } })}`, [2, 4]],
    ['_contains on a list field', `filter=${json({ tags: { _contains: 'Claude' } })}`, [3, 4]],
    ['_icontains on text', `filter=${json({ name: { _icontains: 'NOTES' } })}`, [4]],
    ['_gt with a number as text', 'filter[rank][_gt]=5', [2, 4]],
    ['_null', `filter=${json({ rank: { _null: true } })}`, [3]],
    ['_or', `filter=${json({ _or: [{ id: { _eq: 2 } }, { name: { _eq: 'Gamma' } }] })}`, [2, 3]],
    ['_and in bracket form', 'filter[_and][0][status][_eq]=published&filter[_and][1][sort][_eq]=2', [3, 4]],
    ['sort then id', 'sort=sort,id', [1, 2, 3, 4]],
    ['descending sort', 'sort=-rank', [4, 2, 1, 3]],
    ['limit', 'sort=-id&limit=2', [4, 3]],
    ['limit -1 answers all', 'limit=-1', [1, 2, 3, 4]],
    ['search over text fields', 'search=alp', [1]],
  ])('%s', (_name, query, expected) => {
    expect(ids(query)).toEqual(expected);
  });

  it('answers only the asked fields', () => {
    const [first] = runQuery(items, parseQuery(new URLSearchParams('fields=id,name&limit=1')));
    expect(first).toEqual({ id: 1, name: 'Alpha' });
  });

  it('answers at most 100 items without a limit', () => {
    const many = Array.from({ length: 150 }, (_, index) => ({ id: index + 1 }));
    expect(runQuery(many, parseQuery(new URLSearchParams()))).toHaveLength(100);
  });

  it.each([
    ['a filter that is not JSON', 'filter={status'],
    ['an unknown operator', `filter=${json({ status: { _like: 'x' } })}`],
    ['a field without an operator', `filter=${json({ status: 'published' })}`],
    ['a limit that is not a number', 'limit=ten'],
  ])('refuses %s', (_name, query) => {
    expect(() => runQuery(items, parseQuery(new URLSearchParams(query)))).toThrow(/Invalid query/);
  });
});
