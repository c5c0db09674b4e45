// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { ideasOf, separatedText, splitIdeas } from './ideas';

describe('brainstorm ideas', () => {
  it.each([
    { text: 'one<split/>two<split/> <split/>', separator: undefined, expected: ['one', 'two'] },
    { text: 'a||b', separator: '||', expected: ['a', 'b'] },
    { text: ' <split/>\n<split/>', separator: undefined, expected: [] },
  ])('$text splits into $expected', ({ text, separator, expected }) => {
    expect(splitIdeas(text, separator).map((i) => i.text)).toEqual(expected);
  });

  it('keeps a removed idea removed until the answer changes', () => {
    const record = { text: 'one<split/>two' };
    ideasOf(record, undefined).splice(0, 1);
    expect(ideasOf(record, undefined).map((i) => i.text)).toEqual(['two']);
    record.text = 'one<split/>two<split/>three';
    expect(ideasOf(record, undefined).map((i) => i.text)).toEqual(['one', 'two', 'three']);
  });

  it('shows no idea cards while generating', () => {
    expect(ideasOf({ text: 'one<split/>two', isGenerating: true }, undefined)).toEqual([]);
  });

  it('joins the separated text with line breaks', () => {
    expect(separatedText('**one**<split/>two', undefined)).toBe('<p><strong>one</strong>\ntwo</p>\n');
  });
});
