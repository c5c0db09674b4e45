import { describe, expect, it } from 'vitest';
import { checkPromptImport, checkPromptImportText, describeRefused, MAX_PROMPT_TEXT_LENGTH, MAX_PROMPT_TITLE_LENGTH } from './promptImport';

const good = (extra: Record<string, unknown> = {}) => ({
  id: '[model]_Shorten',
  title: 'Shorten',
  modelId: '[model]',
  userPrompt: 'Shorten $text',
  enabled: true,
  parameters: [],
  settings: { keyboardShortcut: 3 },
  ...extra,
});

describe('checkPromptImport, one record', () => {
  it.each([
    ['a good record', good(), null],
    ['a list instead of a record', [[1]], 'not a prompt record'],
    ['no title', good({ title: '' }), 'missing title'],
    ['no id', good({ id: undefined }), 'missing id'],
    ['a number as title', good({ title: 7 }), 'missing title'],
    ['an object as user prompt', good({ userPrompt: { x: 1 } }), '"userPrompt" is not text'],
    ['text as a flag', good({ enabled: 'yes' }), '"enabled" is not true or false'],
    ['an object as parameter list', good({ parameters: {} }), '"parameters" is not a list'],
    ['text as settings', good({ settings: 'x' }), '"settings" is not an object'],
    ['text as tab id', good({ tabId: '1' }), '"tabId" is not a number'],
    ['a title too long', good({ title: 'x'.repeat(MAX_PROMPT_TITLE_LENGTH + 1) }), `"title" is longer than ${MAX_PROMPT_TITLE_LENGTH} characters`],
    ['a template too long', good({ systemPrompt: 'x'.repeat(MAX_PROMPT_TEXT_LENGTH + 1) }), `"systemPrompt" is longer than ${MAX_PROMPT_TEXT_LENGTH} characters`],
    ['well-formed nested records', good({
      runs: [{ name: 'Run 1', changeModel: false, changeTemperatureValue: 0.8, userPrompt: '$output.Run 1' }],
      agents: [{ id: 'l1', agentId: null }],
      actions: [{ title: 'Again', type: 'Run Prompt', typeParameter: 'p2' }],
      parameters: [{ name: 'tone', type: 'Select (advanced)', values: ['calm', { label: 'Loud', value: 'loud' }], required: true }],
      info: { tags: ['context'] },
      settings: { keyboardShortcut: 0, temperature: 0.5, overrideTemperature: true, pinnedGlobally: false },
      defaultContextTypes: ['Current File', { value: 'Selected Text' }],
      sourceLanguage: { label: 'English', code: 'en' },
    }), null],
    ['an empty run', good({ runs: [null] }), '"runs[0]" is not an object'],
    ['a run whose template is a number', good({ runs: [{ name: 'Run 1' }, { name: 'Run 2', systemPrompt: 5 }] }), '"runs[1].systemPrompt" is not text'],
    ['an empty parameter', good({ parameters: [null] }), '"parameters[0]" is not an object'],
    ['a parameter named by a list', good({ parameters: [{ name: ['x'] }] }), '"parameters[0].name" is not text'],
    ['a parameter choice that is a number', good({ parameters: [{ name: 'p', values: ['a', 2] }] }), '"parameters[0].values[1]" is not a choice'],
    ['an action that is text', good({ actions: ['Run'] }), '"actions[0]" is not an object'],
    ['an agent link whose agent is a number', good({ agents: [{ id: 'a', agentId: 4 }] }), '"agents[0].agentId" is not text'],
    ['tags that are a number', good({ info: { tags: 5 } }), '"info.tags" is not a list'],
    ['a tag that is an object', good({ info: { tags: [{}] } }), '"info.tags[0]" is not text'],
    ['a temperature as text', good({ settings: { temperature: 'hot' } }), '"settings.temperature" is not a number'],
    ['a shortcut out of range', good({ settings: { keyboardShortcut: 12 } }), '"settings.keyboardShortcut" is not a digit from 0 to 9'],
    ['a pin as text', good({ settings: { pinnedGlobally: 'yes' } }), '"settings.pinnedGlobally" is not true or false'],
    ['a context that is a number', good({ excludedContextTypes: [3] }), '"excludedContextTypes[0]" is not a context'],
    ['a language without a code text', good({ targetLanguage: { label: 'German', code: 49 } }), '"targetLanguage.code" is not text'],
  ])('%s', (_name, record, reason) => {
    const data = Array.isArray(record) ? record : [record];
    const result = checkPromptImport(data);
    if (reason === null) {
      expect(result.refused).toEqual([]);
      expect(result.prompts).toEqual(data);
    } else {
      expect(result.prompts).toEqual([]);
      expect(result.refused.map((r) => r.reason)).toEqual([reason]);
    }
  });

  it.each([
    ['at the top', '{"id":"a","title":"T","__proto__":{"polluted":1}}', '__proto__'],
    ['inside settings', '{"id":"a","title":"T","settings":{"constructor":{"prototype":{}}}}', 'settings.constructor'],
    ['inside a parameter', '{"id":"a","title":"T","parameters":[{"name":"p","prototype":1}]}', 'parameters[0].prototype'],
  ])('refuses a prototype key %s', (_where, text, path) => {
    const result = checkPromptImportText(text);
    expect(result.prompts).toEqual([]);
    expect(result.refused[0].reason).toBe(`forbidden key "${path}"`);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('takes a single exported object like a list of one', () => {
    expect(checkPromptImport(good()).prompts).toEqual([good()]);
  });
});

describe('checkPromptImport, whole files', () => {
  it('imports nothing from a file with one bad record and names each refused one', () => {
    const result = checkPromptImport([good(), good({ title: 'Bad', enabled: 1 }), good({ id: 'b' }), { title: 'No id' }]);
    expect(result.prompts).toEqual([]);
    expect(result.refused).toEqual([
      { position: 2, title: 'Bad', reason: '"enabled" is not true or false' },
      { position: 4, title: 'No id', reason: 'missing id' },
    ]);
    expect(describeRefused(result.refused)).toBe('Prompt 2 "Bad": "enabled" is not true or false\nPrompt 4 "No id": missing id');
  });

  it('refuses a title or an id that the file holds twice, by name', () => {
    const result = checkPromptImport([good(), good({ id: 'other' }), good({ id: 'x', title: 'Expand' }), good({ id: 'x', title: 'Tighten' })]);
    expect(result.prompts).toEqual([]);
    expect(describeRefused(result.refused)).toBe(
      'Prompt 2 "Shorten": prompt 1 has the same title\nPrompt 4 "Tighten": prompt 3 has the same id "x"',
    );
  });

  it.each([
    ['text that is not JSON', '{"id":', 'the text is not JSON'],
    ['an empty list', '[]', 'no prompts in the file'],
    ['a bare number', '5', 'not a prompt record'],
  ])('refuses %s', (_name, text, reason) => {
    const result = checkPromptImportText(text);
    expect(result.prompts).toEqual([]);
    expect(result.refused[0].reason).toBe(reason);
  });

  it('answers copies, so later edits do not reach the parsed data', () => {
    const data = [good()];
    const { prompts } = checkPromptImport(data);
    prompts[0].settings.keyboardShortcut = 9;
    expect(data[0].settings.keyboardShortcut).toBe(3);
  });
});
