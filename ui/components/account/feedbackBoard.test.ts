import { describe, expect, it } from 'vitest';
import { feedbackBoardUrl } from './feedbackBoard';

const KEY = '0f8fad5b-d9cb-469f-a165-70867728950e';
const user = (email: string | null, displayName: string | null) => ({ uid: 'u-1', email, displayName });

describe('the feedback board address', () => {
  it.each([
    ['blanks', user('w@example.com', 'Ann Lee'), 'user_email=w%40example.com&user_name=Ann%20Lee'],
    ['"&", "+", "=" and "#"', user('a+b&c@example.com', 'Tom & Jerry+1 =#'), 'user_email=a%2Bb%26c%40example.com&user_name=Tom%20%26%20Jerry%2B1%20%3D%23'],
    ['letters beyond ASCII', user('w@example.com', 'Zoë'), 'user_email=w%40example.com&user_name=Zo%C3%AB'],
  ])('percent-encodes every value, %s too', (_label, who, tail) => {
    expect(feedbackBoardUrl('https://board.example', KEY, who)).toBe(`https://board.example/board?api_key=${KEY}&is_embed=true&user_id=u-1&${tail}`);
  });

  it.each([
    ['plain values', 'https://board.example', user('w@example.com', 'Ann'), { email: 'w@example.com', name: 'Ann' }],
    ['"&", "+", "=" and "#" in name and address', 'https://board.example/', user('a+b&c@example.com', 'Tom & Jerry+1 =#'), { email: 'a+b&c@example.com', name: 'Tom & Jerry+1 =#' }],
    ['no name or address', 'https://board.example/sub//', user(null, null), { email: '', name: '' }],
  ])('%s reach the board unchanged', (_label, base, who, expected) => {
    const url = new URL(feedbackBoardUrl(base, KEY, who)!);
    expect(url.pathname.endsWith('/board')).toBe(true);
    expect(url.pathname).not.toContain('//');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      api_key: KEY,
      is_embed: 'true',
      user_id: 'u-1',
      user_email: expected.email,
      user_name: expected.name,
    });
    expect(url.search).not.toMatch(/[&=]\s|&c@|& Jerry/);
  });

  it.each([
    ['nobody signed in', 'https://board.example', null],
    ['no board configured', '', user('w@example.com', 'Ann')],
    ['a board address that is no address', 'not a url', user('w@example.com', 'Ann')],
  ])('is absent with %s', (_label, base, who) => {
    expect(feedbackBoardUrl(base, KEY, who)).toBeNull();
  });
});
