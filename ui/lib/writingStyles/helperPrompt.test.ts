import { describe, expect, it } from 'vitest';
import { writingStyleHelperPrompt } from './helperPrompt';

const system = writingStyleHelperPrompt.systemPrompt;

describe('the writing style helper prompt', () => {
  it('runs on the cloud model with the input as its whole user template', () => {
    expect(writingStyleHelperPrompt).toMatchObject({
      id: 'cloud_gpt-4.1_Writing Style Helper',
      title: 'Writing Style Helper',
      modelId: 'cloud_gpt-4.1',
      userPrompt: '$input',
      overrideSystemPrompt: true,
      promptType: 'general',
      promptStyle: 'generate',
      overrideContexts: true,
    });
  });

  it('opens with its role, shows nine example styles and asks for the description alone', () => {
    expect(system.startsWith('You are embedded inside Tolvane - a smart AI text editor that helps users write both fiction and non-fiction')).toBe(true);
    expect(system).toContain('\n\nFor your reference, here are examples of various well described writing styles:\n\n');
    expect(system.match(/^# \S+ .+ Style$/gmu)).toHaveLength(9);
    expect(system).toContain('# \u270F\uFE0F Default (Neutral) Style\n\n**Narrative Voice and Tone**:');
    expect(system.endsWith('No additional paragraphs, commentaries, instructions or explanations.')).toBe(true);
  });

  it('leaves the narrative placeholders out of the examples', () => {
    expect(system).not.toContain('$NarrativePOV');
    expect(system).not.toContain('$NarrativeTense');
    expect(system.match(/^Example snippets:$/gm)).toHaveLength(9);
  });
});
