import { describe, expect, it, vi } from 'vitest';
import { followUpRequestText, parseFollowUps } from './followUps';

describe('the follow-up generator request', () => {
  it('fills the template in one pass and makes the whole text the user prompt', () => {
    const text = followUpRequestText('S: $template_systemPrompt\nA: $template_aiReply$previousFollowups', 'Be kind', 'It said $template_systemPrompt and $1', null);
    expect(text).toBe('S: Be kind\nA: It said $template_systemPrompt and $1$$$replaceUserPrompt$$$');
  });

  it('passes the earlier questions in', () => {
    const previous = [{ title: 'Why?', followUp: 'Tell me why' }];
    const text = followUpRequestText('Q$previousFollowups', '', '', previous);
    expect(text).toBe(
      'Q\n\n(These follow up questions have already been provided to the user, come up with new ones: ' +
        JSON.stringify(previous, null, 2) +
        ')$$$replaceUserPrompt$$$',
    );
  });
});

describe('reading the questions', () => {
  it.each([
    { answer: '[{"title":"A","followUp":"a"}]', expected: [{ title: 'A', followUp: 'a' }] },
    { answer: '```json\n[{"title":"A","followUp":"a"}]\n```', expected: [{ title: 'A', followUp: 'a' }] },
    { answer: '```\n[{"title":"B","followUp":"b"}, 3]\n```', expected: [{ title: 'B', followUp: 'b' }] },
    { answer: 'Sure! Here they are', expected: null },
    { answer: '{"title":"A"}', expected: null },
  ])('$answer', ({ answer, expected }) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(parseFollowUps(answer)).toEqual(expected);
    log.mockRestore();
  });
});
