import { describe, expect, it } from 'vitest';
import { lmStudioPort } from './lmStudioPort';

describe('the LM Studio port field', () => {
  it.each([
    ['1234', 1234],
    [' 8080 ', 8080],
    [65535, 65535],
    ['0', null],
    ['65536', null],
    ['12.5', null],
    ['', null],
    ['1234@example.com', null],
    ['80/other', null],
    [null, null],
  ])('%j gives %j', (typed, port) => {
    expect(lmStudioPort(typed)).toBe(port);
  });
});
