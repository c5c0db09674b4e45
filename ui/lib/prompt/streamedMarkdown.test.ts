import { describe, expect, it } from 'vitest';
import { StreamedMarkdown, lastClosedBlockEnd } from './streamedMarkdown';

// A renderer that shows which pieces were rendered separately.
const bracket = (md: string) => `[${md}]`;

describe('streamed Markdown', () => {
  it.each<[string, string, number, number]>([
    ['a closed paragraph', 'One.\n\nTwo', 0, 6],
    ['no blank line yet', 'One. Two', 0, 0],
    ['inside an open fence', 'Intro\n\n```\ncode\n\nmore', 0, 7],
    ['after a closed fence', '```\na\n\nb\n```\n\nTail', 0, 14],
    ['only beyond the start', 'A\n\nB\n\nC', 3, 6],
  ])('cuts %s', (_n, text, from, expected) => {
    expect(lastClosedBlockEnd(text, from)).toBe(expected);
  });

  it('renders closed blocks once and the open block each time', () => {
    const rendered: string[] = [];
    const s = new StreamedMarkdown((md) => {
      rendered.push(md);
      return bracket(md);
    });
    expect(s.update('Hel')).toBe('[Hel]');
    expect(s.update('Hello\n\nWor')).toBe('[Hello\n\n][Wor]');
    expect(s.update('Hello\n\nWorld\n\n')).toBe('[Hello\n\n][World\n\n]');
    expect(rendered).toEqual(['Hel', 'Hello\n\n', 'Wor', 'World\n\n']);
  });

  it('starts over when the text is not a continuation', () => {
    const s = new StreamedMarkdown(bracket);
    s.update('First\n\nblock');
    expect(s.update('Other\n\nthing')).toBe('[Other\n\n][thing]');
  });
});
