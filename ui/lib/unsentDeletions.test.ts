import { describe, expect, it } from 'vitest';
import { parseUnsentDeletions, withDeletions, withoutDeletions } from './unsentDeletions';

describe('deletions that wait for the backend', () => {
  it.each([
    { text: null, read: {} },
    { text: 'not json', read: {} },
    { text: '["p1"]', read: {} },
    { text: '{"p1":["a","b","a"],"p2":"a","p3":[1,"",null]}', read: { p1: ['a', 'b'] } },
  ])('stored as $text are read as $read', ({ text, read }) => {
    expect(parseUnsentDeletions(text)).toEqual(read);
  });

  it('are added once per page and dropped per project when none is left', () => {
    const all = withDeletions(withDeletions({ p2: ['x'] }, 'p1', ['a', 'b']), 'p1', ['b', 'c']);
    expect(all).toEqual({ p1: ['a', 'b', 'c'], p2: ['x'] });
    expect(withoutDeletions(all, 'p1', ['a', 'c'])).toEqual({ p1: ['b'], p2: ['x'] });
    expect(withoutDeletions(all, 'p2', ['x'])).toEqual({ p1: ['a', 'b', 'c'] });
  });
});
