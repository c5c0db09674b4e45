import { describe, expect, it } from 'vitest';
import type { PromptDefinition } from '../types';
import { modelFormatPreview, promptFormatPreview } from './formatPreview';

const model = {
  defaultSystemPrompt: '<p>Be brief.</p>',
  defaultSystemPromptPrefix: '[S]',
  defaultSystemPromptSuffix: '[/S]',
  defaultUserPromptPrefix: '[U]',
  defaultUserPromptSuffix: '[/U]',
  defaultAssistantPromptPrefix: '[A]',
  defaultAssistantPromptSuffix: '[/A]',
};

const prompt = (extra: Partial<PromptDefinition>) =>
  ({ userPrompt: '<p>Fix $selection</p>', systemPrompt: '<p>Mine.</p>', overrideSystemPrompt: false, overridePromptFormat: false, ...extra }) as PromptDefinition;

describe('prompt format preview', () => {
  it.each([
    ['takes the model default format and system prompt', {}, '[S]Be brief.[/S][U]Fix $selection[/U][A]'],
    ['takes the prompt own system prompt when it overrides it', { overrideSystemPrompt: true }, '[S]Mine.[/S][U]Fix $selection[/U][A]'],
    ['takes an empty system prompt when the override has none', { overrideSystemPrompt: true, systemPrompt: undefined as never }, '[S][/S][U]Fix $selection[/U][A]'],
    [
      'takes the prompt own affixes, unset ones empty, when it overrides the format',
      { overridePromptFormat: true, systemPromptPrefix: '<s>', userPromptPrefix: '<u>', assistantPromptPrefix: '<a>', assistantPromptSuffix: '</a>' },
      '<s>Be brief.<u>Fix $selection<a>',
    ],
  ])('%s', (_name, extra, expected) => {
    expect(promptFormatPreview(prompt(extra), model)).toBe(expected);
  });
});

describe('model format preview', () => {
  it.each([
    ['wraps the default system prompt and a user placeholder', model, '[S]Be brief.[/S][U]$userPrompt[/U][A]'],
    ['names the system message when the model has no default', { ...model, defaultSystemPrompt: '' }, '[S]$systemMessage[/S][U]$userPrompt[/U][A]'],
    ['is only the placeholders for a model without affixes', {}, '$systemMessage$userPrompt'],
  ])('%s', (_name, m, expected) => {
    expect(modelFormatPreview(m)).toBe(expected);
  });
});
