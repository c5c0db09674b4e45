import { describe, expect, it } from 'vitest';
import { conversationWith, handOffBody, ideaHandOffMessage, resultHandOffMessage } from './messages';

describe('hand-off messages to the agent chat', () => {
  it.each([
    { kind: 'discuss' as const, custom: '', expected: "Let's discuss this:\n\nThe text" },
    { kind: 'implement' as const, custom: '', expected: 'Implement this:\n\nThe text' },
    { kind: 'custom' as const, custom: 'Check this', expected: 'Check this\n\nThe text' },
  ])('$kind for a whole result', ({ kind, custom, expected }) => {
    expect(resultHandOffMessage(kind, 'The text', custom)).toBe(expected);
  });

  it.each([
    { kind: 'discuss' as const, expected: "Let's discuss this idea:\n\nA ship" },
    { kind: 'implement' as const, expected: 'Implement this idea:\n\nA ship' },
    { kind: 'custom' as const, expected: 'Why\n\nIdea:\nA ship' },
  ])('$kind for an idea, with its children as related ideas', ({ kind, expected }) => {
    expect(ideaHandOffMessage(kind, { text: 'A ship' }, 'Why')).toBe(expected);
    expect(ideaHandOffMessage(kind, { text: 'A ship', children: [{ text: 'Sails' }, { text: 'Oars' }] }, 'Why')).toBe(
      expected + '\n\nRelated Ideas:\n- Sails\n- Oars',
    );
  });

  it('falls back from the shown text to the answer', () => {
    expect([handOffBody('shown', 't', 'o'), handOffBody('', 't', 'o'), handOffBody(null, '', 'o'), handOffBody('', '', '')]).toEqual(['shown', 't', 'o', '']);
  });

  it('appends the answer and the message to the earlier turns', () => {
    expect(conversationWith([{ type: 'user', text: 'first' }], 'answer', 'again')).toEqual([
      { type: 'user', text: 'first' },
      { type: 'assistant', text: 'answer' },
      { type: 'user', text: 'again' },
    ]);
  });
});
