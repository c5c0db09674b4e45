import { describe, expect, it } from 'vitest';
import { appendResult, replaceResult } from './promptAction';

describe('prompt result into a page', () => {
  it.each([
    [appendResult, '<p>Old</p>', true, '<p>Old</p><br>New'],
    [replaceResult, '<p>Old</p>', true, 'New'],
    [appendResult, '', false, ''],
    [replaceResult, '', false, ''],
  ])('%o on %j', (change, content, changed, after) => {
    const page = { content };
    expect(change(page, 'New')).toBe(changed);
    expect(page.content).toBe(after);
  });
});
