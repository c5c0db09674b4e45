import { describe, expect, it, vi } from 'vitest';
import { isReactive, reactive } from 'vue';
import { createDocumentNode } from '../../lib/pageTree';
import {
  isDallEModel,
  supportsReasoningEffort,
  supportsTemperature,
  supportsTopP,
} from '../../lib/records/prompts';
import type { ModelDefinition, PromptDefinition } from '../../lib/types';
import { createPromptsState } from './state';
import { createPromptRecordActions } from './records';

function setup() {
  const state = reactive(createPromptsState());
  const writeModelKey = vi.fn(async () => undefined);
  const actions = createPromptRecordActions(state, { writeModelKey });
  return { state, actions, writeModelKey };
}

describe('new prompts', () => {
  it.each([
    ['no options', undefined, { title: 'New prompt', userPrompt: '$selection', promptType: 'inline', overrideSystemPrompt: false, systemPrompt: '' }],
    ['an empty system prompt', { systemPrompt: '' }, { overrideSystemPrompt: false, systemPrompt: '' }],
    ['a system prompt', { systemPrompt: 'Be brief', promptName: 'Short', promptType: 'selection' }, { overrideSystemPrompt: true, systemPrompt: 'Be brief', title: 'Short', promptType: 'selection' }],
  ])('with %s', (_name, options, expected) => {
    const { state, actions } = setup();
    const prompt = actions.addNewPrompt('model-1', options);
    expect(prompt).toMatchObject({ ...expected, modelId: 'model-1', enabled: true, tabId: 1, overridePromptTimes: '1', parameters: [], settings: {} });
    expect(prompt.id).toMatch(/^model-1_[0-9a-f-]{36}$/);
    expect(state.prompts).toEqual([prompt]);
  });

  it('an ad-hoc prompt has the fixed fields', () => {
    const { actions } = setup();
    expect(actions.getCustomAdhocPrompt('selection', 'S', 'U')).toMatchObject({
      id: '[model]_Custom', modelId: '[model]', title: 'Custom', promptStyle: 'change', category: 'Text',
      info: { tags: ['context', 'input'] }, defaultContextTypes: null, systemPrompt: 'S', userPrompt: 'U',
    });
    expect(actions.getCustomAdhocPrompt('insert', '', '').promptStyle).toBe('generate');
  });
});

describe('updates and tags', () => {
  it('copies present keys, stores choice values and sends settings keys into settings', () => {
    const { actions } = setup();
    const prompt = actions.addNewPrompt('m');
    actions.updatePrompt(prompt, {
      title: 'T', description: undefined, tabId: { label: 'Chat', value: 2 }, modelId: { label: 'M2', value: 'm2' },
      temperature: 0.3, overrideTemperature: true, unknownKey: 'x',
    });
    expect(prompt).toMatchObject({ title: 'T', description: '', tabId: 2, modelId: 'm2', settings: { temperature: 0.3, overrideTemperature: true } });
    expect(prompt).not.toHaveProperty('temperature');
    expect(prompt).not.toHaveProperty('unknownKey');
  });

  it('tags follow "$context" and "$input" anywhere in the templates, runs included', () => {
    const { actions } = setup();
    const prompt = actions.addNewPrompt('m', { userPrompt: 'Use $input' });
    expect(prompt.info?.tags).toEqual(['input']);
    actions.updatePrompt(prompt, { enablePromptRuns: true });
    prompt.runs![0].userPrompt = 'see $context';
    actions.onUpdatePrompt(prompt);
    expect(prompt.info?.tags).toEqual(['input', 'context']);
    actions.updatePrompt(prompt, { userPrompt: 'plain' });
    expect(prompt.info?.tags).toEqual(['context']);
  });

  it('a new folder or category is added once', () => {
    const { state, actions } = setup();
    const prompt = actions.addNewPrompt('m');
    actions.updatePrompt(prompt, { folder: 'Drafts', category: 'Edit' });
    actions.updatePrompt(prompt, { folder: 'Drafts', category: 'Edit' });
    expect(state.promptFolders).toEqual([{ label: 'Drafts', color: '' }]);
    expect(state.promptCategories).toEqual([{ label: 'Edit', color: '' }]);
  });

  it('a clone goes before its prompt with a new id', () => {
    const { state, actions } = setup();
    const a = actions.addNewPrompt('m', { promptName: 'A' });
    const before = state.lastPromptUpdate;
    vi.spyOn(Date, 'now').mockReturnValue(before + 1000);
    const clone = actions.clonePrompt(a)!;
    vi.restoreAllMocks();
    expect(state.prompts.map((p) => p.title)).toEqual(['A (clone)', 'A']);
    expect(clone.id).not.toBe(a.id);
    expect(state.lastPromptUpdate).toBe(before + 1000);
  });
});

describe('runs, parameters and lists', () => {
  it('adding a run to a prompt with runs enabled and none yields the default run and "Run 2"', () => {
    const { actions } = setup();
    const prompt = actions.addNewPrompt('m', { systemPrompt: 'Sys' });
    prompt.enablePromptRuns = true;
    actions.addPromptRun(prompt);
    expect(prompt.runs).toEqual([
      { name: 'Default Run', changeModel: false, changeTemperature: false, changeModelValue: 'm', changeTemperatureValue: 0.8, changePrompts: false },
      { name: 'Run 2', changeModel: false, changeTemperature: false, changeModelValue: 'm', changeTemperatureValue: 0.8, changePrompts: false, systemPrompt: 'Sys', userPrompt: '$output.Run 1' },
    ]);
  });

  it.each([
    [-5, ['c', 'a', 'b']],
    [1, ['a', 'b', 'c']],
    [-1, ['a', 'c', 'b']],
  ])('moving by %i is clamped to the list', (delta, expected) => {
    const { state, actions } = setup();
    for (const t of ['a', 'b', 'c']) actions.addNewPrompt('m', { promptName: t });
    actions.pushPromptOrder(state.prompts[2], delta);
    expect(state.prompts.map((p) => p.title)).toEqual(expected);
  });

  it('moving one place does nothing at the ends', () => {
    const { state, actions } = setup();
    const a = actions.addPromptAgent();
    const b = actions.addPromptAgent();
    actions.movePromptAgentUp(a);
    actions.movePromptAgentDown(b);
    expect(state.promptAgents).toEqual([a, b]);
    actions.movePromptAgentDown(a);
    expect(state.promptAgents).toEqual([b, a]);
  });

  it('parameter values are added, changed and removed by index', () => {
    const { actions } = setup();
    const prompt = actions.addNewPrompt('m');
    const parameter = actions.addPromptParameter(prompt);
    actions.addPromptParameterValue(prompt, parameter);
    actions.addPromptParameterValue(prompt, parameter);
    actions.updateParameterValue(prompt, parameter, 1, 'second');
    actions.deletePromptParameterValue(prompt, parameter, 0);
    actions.deletePromptParameterValue(prompt, parameter, 9);
    actions.updatePromptParameter(prompt, parameter, { name: 'tone', required: true, values: ['ignored'] });
    expect(parameter).toMatchObject({ name: 'tone', type: 'Text', required: true, values: ['second'] });
  });

  it('categories and folders keep one entry per label', () => {
    const { state, actions } = setup();
    const first = actions.createCategory('Edit');
    expect(actions.createCategory('Edit')).toBe(first);
    actions.addContextType('Characters', 'red');
    actions.addContextType('Characters', 'blue');
    expect(state.promptCategories).toHaveLength(1);
    expect(state.contextTypes).toEqual([{ label: 'Characters', color: 'red' }]);
    const seen: string[] = [];
    actions.addListItem(state.labels, 'L', 'blue', (label) => seen.push(label));
    actions.addListItem(state.labels, 'L', 'blue');
    expect([state.labels.length, seen]).toEqual([2, ['L']]);
  });

  it('predefined roles take known roles and existing prompts only', () => {
    const { state, actions } = setup();
    state.predefinedPrompts = [{ promptType: 'Word Finder', promptHint: 'hint' }];
    const prompt = actions.addNewPrompt('m');
    actions.addPredefinedPrompt('Word Finder', prompt.id);
    actions.addPredefinedPrompt('Word Finder', prompt.id);
    actions.addPredefinedPrompt('Word Finder', 'gone');
    actions.addPredefinedPrompt('Unknown Role', prompt.id);
    expect(state.predefinedPromptInstances).toEqual([
      { promptType: 'Word Finder', promptId: prompt.id, promptHint: 'hint' },
      { promptType: 'Word Finder', promptId: 'gone', promptHint: 'hint' },
    ]);
    expect(actions.getPredefinedPromptId('Word Finder')).toEqual([prompt.id]);
    actions.removePredefinedPrompts('Word Finder');
    expect(state.predefinedPromptInstances).toEqual([]);
  });
});

describe('getters and sticky prompts', () => {
  it('lists enabled prompts by type, in list order', () => {
    const { actions } = setup();
    const make = (title: string, promptType: string, enabled = true) => {
      const p = actions.addNewPrompt('m', { promptName: title, promptType });
      p.enabled = enabled;
      return p;
    };
    make('g', 'general');
    make('s', 'selection');
    make('i', 'insert');
    make('a', 'selectionAnalysis');
    make('off', 'selection', false);
    make('c', 'chat');
    make('x', 'inline');
    const titles = (list: PromptDefinition[]) => list.map((p) => p.title);
    expect(titles(actions.selectionPrompts.value)).toEqual(['g', 's']);
    expect(titles(actions.insertPrompts.value)).toEqual(['g', 'i']);
    expect(titles(actions.selectionAnalysisPrompts.value)).toEqual(['a']);
    expect(titles(actions.selectionAnalysisAvailablePrompts.value)).toEqual(['g', 's', 'a']);
  });

  it('sticky prompts come first, then the globally pinned ones; one pinned both ways is listed once', () => {
    const { actions } = setup();
    const a = actions.addNewPrompt('m', { promptName: 'a' });
    const b = actions.addNewPrompt('m', { promptName: 'b' });
    const off = actions.addNewPrompt('m', { promptName: 'off' });
    off.enabled = false;
    b.settings.pinnedGlobally = true;
    const page = createDocumentNode('P');
    expect(actions.getStickyPrompts(page).map((p) => p.title)).toEqual(['b']);
    expect(actions.hasStickyPrompts(page)).toBe(false);
    page.settings = { stickyPrompts: [b.id, a.id, off.id] };
    expect(actions.getStickyPrompts(page).map((p) => p.title)).toEqual(['a', 'b']);
    expect(actions.hasStickyPrompts(page)).toBe(true);
  });

  it('a prompt pack export uses the model token', () => {
    const { actions } = setup();
    const p = actions.addNewPrompt('m', { promptName: 'Tighten' });
    const pack = JSON.parse(actions.exportPromptPack([p]));
    expect(pack).toEqual([expect.objectContaining({ id: '[model]_Tighten', modelId: '[model]' })]);
    expect(p.modelId).toBe('m');
  });
});

describe('models', () => {
  it('copies model fields, engine arguments into args, and the key into the key store only', async () => {
    const { actions, writeModelKey } = setup();
    const model: ModelDefinition = { id: 'mm', name: 'x', type: 'client-openai', auth: { apiKey: 'old' } };
    await actions.updateModel(model, { name: 'New', url: 'http://h/', inferenceEngine: 'openai', apiKey: 'sk-9', id: 'hijack' });
    expect(model).toEqual({ id: 'mm', name: 'New', type: 'client-openai', auth: {}, args: { url: 'http://h/', inferenceEngine: 'openai' } });
    expect(writeModelKey).toHaveBeenCalledWith('mm', 'sk-9');
  });

  it('finds the model of a request', () => {
    const { state, actions } = setup();
    state.models = [{ id: 'a', name: 'a', type: 'cloud' }, { id: 'b', name: 'b', type: 'cloud' }];
    expect(actions.getModelFromRequest({ prompt: { modelId: 'a' } })?.id).toBe('a');
    expect(actions.getModelFromRequest({ forceModelId: 'b', prompt: { modelId: 'a' } })?.id).toBe('b');
  });

  it.each([
    ['gpt-5-mini', false, true],
    ['o3', false, true],
    ['gpt-4o', true, false],
    [null, false, false],
  ])('capabilities of %s', (modelName, temperature, reasoning) => {
    const model = modelName === null ? null : ({ id: 'x', name: 'x', type: 'cloud', modelName } as ModelDefinition);
    expect([supportsTemperature(model), supportsTopP(model), supportsReasoningEffort(model)]).toEqual([temperature, temperature, reasoning]);
  });

  it('knows the image model type', () => {
    expect([isDallEModel({ id: 'd', name: 'd', type: 'client-dall-e' }), isDallEModel(null)]).toEqual([true, false]);
  });
});

describe('records handed back are the store\'s own', () => {
  it.each([
    ['prompt', (a: ReturnType<typeof setup>['actions']) => a.addNewPrompt('m')],
    ['clone', (a: ReturnType<typeof setup>['actions']) => a.clonePrompt(a.addNewPrompt('m'))],
    ['parameter', (a: ReturnType<typeof setup>['actions']) => a.addPromptParameter(a.addNewPrompt('m'))],
    ['run', (a: ReturnType<typeof setup>['actions']) => a.addPromptRun(a.addNewPrompt('m'))],
    ['prompt agent', (a: ReturnType<typeof setup>['actions']) => a.addPromptAgent()],
    ['category', (a: ReturnType<typeof setup>['actions']) => a.createCategory('New')],
  ])('a new %s is reactive, so edits through it are seen', (_name, make) => {
    const { actions } = setup();
    expect(isReactive(make(actions))).toBe(true);
  });
});
