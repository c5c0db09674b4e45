import { describe, expect, it } from 'vitest';
import { canContinue, canCreate, movedStep, nameRule, newPromptFields, refineRequest, WIZARD_EXAMPLES } from './promptWizard';
import type { EnginePrompt } from '../prompt/records';

describe('what a name lets the wizard do', () => {
  it.each([
    ['', false, false, 'Prompt name is required'],
    ['A', false, true, true],
    ['Ab', true, true, true],
    ['  ', true, true, true],
    ['New Prompt', true, true, true],
  ] as const)('%j: continue %s, create %s', (name, next, create, rule) => {
    expect(canContinue(name)).toBe(next);
    expect(canCreate(name)).toBe(create);
    expect(nameRule(name)).toBe(rule);
  });

  it('treats a missing name as empty', () => {
    expect([canContinue(null), canCreate(undefined), nameRule(null)]).toEqual([false, false, 'Prompt name is required']);
  });
});

describe('moving between steps', () => {
  it.each([
    [1, 1, 2],
    [2, 1, 3],
    [3, 1, 3],
    [2, -1, 1],
    [1, -1, 1],
  ])('from %i by %i lands on %i', (step, delta, expected) => {
    expect(movedStep(step, delta)).toBe(expected);
  });
});

describe('the example prompts', () => {
  it('the context example uses $context after two line breaks and reads the selection', () => {
    const example = WIZARD_EXAMPLES.find((e) => e.label === 'Empty Prompt with Context')!;
    expect(example.systemPrompt).toBe('Read the provided text and ... \n\n$context');
    expect(WIZARD_EXAMPLES.every((e) => e.userPrompt === '$textOrSelection')).toBe(true);
  });
});

describe('the refinement run', () => {
  it('runs the refiner silently on the instructions, without the run dialog or extra context', () => {
    const refiner = { id: 'r', title: 'Refiner' } as EnginePrompt;
    expect(refineRequest(refiner, 'Summarise it', null)).toMatchObject({
      prompt: refiner,
      text: 'Summarise it',
      clear: true,
      forceBypassMoreParameters: true,
      appendContext: null,
      silent: true,
    });
  });
});

describe('the fields of the new prompt', () => {
  it('a cleared category or folder becomes an empty one', () => {
    const fields = newPromptFields({
      name: 'N', description: 'D', color: 'red', icon: 'mdi-star', promptType: 'general',
      category: null, folder: 'Drafts', systemPrompt: 'S', userPrompt: 'U',
    });
    expect(fields).toEqual({
      promptName: 'N', promptDescription: 'D', promptColor: 'red', promptIcon: 'mdi-star', promptType: 'general',
      promptCategory: '', promptFolder: 'Drafts', systemPrompt: 'S', userPrompt: 'U',
    });
  });
});
