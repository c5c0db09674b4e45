import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { reactive } from 'vue';
import { startProviders, type Providers } from '../../../stand-ins/providers/index.ts';
import { createPromptsState, type PromptsState } from './state';
import { createPromptRunActions, PROMPTING_ERROR, type RunPorts } from './run';
import type { ConstructedPrompt, EngineModel, EnginePrompt, PromptAgent, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { createPromptAgentRunner } from '../../lib/prompt/agents';
import { plainTextTools } from '../../lib/prompt/textTools';
import { testDeps, llamaModel, type TestDeps } from '../../test-support/engineDeps';
import { editor as fakeEditor } from '../../test-support/promptFixtures';
import { contextCurrentFile, contextPreviousText } from '../../lib/prompt/context';
import { promptSketch, sketch, type Sketch } from '../../test-support/records';

let p: Providers;
beforeAll(async () => {
  p = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
});
afterAll(async () => p.close());
beforeEach(() => p.reset());

interface Harness {
  state: PromptsState;
  run: ReturnType<typeof createPromptRunActions>;
  deps: TestDeps;
  calls: { diffs: number; agents: PromptResultRecord[]; renders: number; frames: (() => void)[]; pulses: string[]; vars: Record<string, string> };
  ctrl: { down: boolean };
  model: EngineModel;
}

function harness(
  opts: { model?: Sketch<EngineModel>; deps?: Parameters<typeof testDeps>[0]; selection?: string; prompts?: EnginePrompt[]; agents?: PromptAgent[] } = {},
): Harness {
  const state = reactive(createPromptsState()) as PromptsState;
  state.tabs = [
    { id: 1, title: 'Prompts', tabType: 'prompts', description: '', color: '' },
    { id: 2, title: 'Chat', tabType: 'chat', description: '', color: '' },
  ] as never;
  const model = llamaModel({ type: 'lmstudio', promptTimes: 3, ...opts.model, args: { url: p.lmStudioUrl, ...opts.model?.args } });
  const other = llamaModel({ id: 'm2', modelName: 'other-model', type: 'lmstudio', args: { url: p.lmStudioUrl } });
  const deps = testDeps(opts.deps);
  const calls: Harness['calls'] = { diffs: 0, agents: [], renders: 0, frames: [], pulses: [], vars: { Notes: '' } };
  const ctrl = { down: false };
  const prompts = opts.prompts ?? [];
  state.prompts = prompts as never;
  const ed = fakeEditor({ before: 'Before. ', selected: opts.selection ?? '', after: 'After.' });
  const ports: RunPorts = {
    engine: deps,
    tools: plainTextTools,
    project: () => ({ selectedFile: { id: 'f', title: 'Page' }, variables: [], contextTypes: [], getFile: () => null, getContextText: () => '', getContextSummary: () => '', fileName: (x) => x.title ?? '' }),
    editor: () => ed,
    openPageHasText: () => true,
    selectedMarkdown: () => opts.selection ?? '',
    documentMarkdown: () => 'Before. After.',
    computeWordDiff: (a, b) => {
      calls.diffs++;
      return [{ a, b }];
    },
    renderMarkdown: (t) => {
      calls.renders++;
      return `<p>${t}</p>`;
    },
    requestFrame: (cb) => calls.frames.push(cb),
    runAgents: async (request, result) => {
      calls.agents.push(result);
      // with agents given, the real agent loops run on this pipeline
      if (opts.agents) await agentRunner.runAgentsOnPromptResult(request, result);
    },
    confirmProjectAgent: () => undefined,
    tokenCounts: async () => ({ tokens: 7, words: 2 }),
    followSelection: () => null,
    setVariable: (title, value) => {
      if (!(title in calls.vars)) return false;
      calls.vars[title] = value;
      return true;
    },
    layout: {
      ctrlDown: () => ctrl.down,
      notifyNewPrompt: () => calls.pulses.push('prompt'),
      notifyNewAnalysis: () => calls.pulses.push('analysis'),
      notifyNewBrainstorming: () => calls.pulses.push('brainstorm'),
      notifyNewSuggest: () => calls.pulses.push('suggest'),
      openPromptActionDialog: () => undefined,
    },
  };
  const run = createPromptRunActions(
    state,
    {
      getModel: (id) => [model, other].find((m) => m.id === id) ?? null,
      getPromptById: (id) => (state.prompts as unknown as EnginePrompt[]).find((x) => x.id === id) ?? null,
    },
    () => ports,
  );
  const agentRunner = createPromptAgentRunner({
    getAgent: (id) => opts.agents?.find((a) => a.id === id),
    promptInternalStreaming: (r) => run.promptInternalStreaming(r),
    calculateDiffs: (r, res) => run.calculateDiffs(r, res),
  });
  return { state, run, deps, calls, ctrl, model };
}

const prompt = (over: Sketch<EnginePrompt> = {}): EnginePrompt =>
  promptSketch({
  id: 'p1',
  enabled: true,
  title: 'Fix',
  modelId: 'm1',
  promptType: 'selection',
  overrideSystemPrompt: true,
  systemPrompt: 'S',
  userPrompt: '$selection',
  overridePromptTimes: '1',
  ...over,
});

const page = (h: Harness, tab = 1) => {
  const t = h.state.tabData[tab];
  return (t?.promptResultsHistory[t.promptResultsIndex] ?? []) as PromptResultRecord[];
};

describe('result pages', () => {
  it('drops the oldest prompts page beyond 30, keeps every chat page', () => {
    const h = harness();
    for (let i = 0; i < 31; i++) {
      h.run.newPromptResultsHistory(1);
      h.run.createPromptResult2({ prompt: prompt(), text: `r${i}` });
      h.run.newPromptResultsHistory(2);
      h.run.createPromptResult2({ prompt: prompt({ promptType: 'chat' }), text: `c${i}` });
    }
    const tab1 = h.state.tabData[1];
    expect(tab1.promptResultsHistory).toHaveLength(30);
    expect((tab1.promptResultsHistory[0] as PromptResultRecord[])[0].request.text).toBe('r1');
    expect(tab1.promptResultsIndex).toBe(29);
    expect(h.state.tabData[2].promptResultsHistory).toHaveLength(31);
  });

  it.each<[string, Partial<PromptRequest>, keyof PromptsState | 'tab1' | 'none']>([
    ['silent results are not listed', { silent: true }, 'none'],
    ['analysis results', { promptSource: 'selectionAnalysis' }, 'selectionPromptResults'],
    ['brainstorm results', { promptSource: 'brainstorm' }, 'brainstormPromptResults'],
    ['suggest results', { promptSource: 'suggest' }, 'suggestPromptResults'],
    ['other results', {}, 'tab1'],
  ])('%s', (_n, req, where) => {
    const h = harness();
    const r = h.run.createPromptResult2({ prompt: prompt(), ...req });
    const lists = {
      selectionPromptResults: h.state.selectionPromptResults,
      brainstormPromptResults: h.state.brainstormPromptResults,
      suggestPromptResults: h.state.suggestPromptResults,
      tab1: page(h),
    } as Record<string, unknown[]>;
    for (const [name, list] of Object.entries(lists)) expect(list.includes(r), name).toBe(name === where);
  });

  it('removing the only page leaves an empty history at index 0', () => {
    const h = harness();
    h.run.newPromptResultsHistory(1);
    h.run.removePromptResultsHistoryItem(1, 0);
    h.run.removePromptResultsHistoryItem(1, 5);
    expect(h.state.tabData[1]).toEqual({ promptResultsHistory: [], promptResultsIndex: 0 });
  });
});

describe('running prompts', () => {
  it('runs "2" times on one page, computing each diff once at the end', async () => {
    p.script('lmstudio', { text: ['a', 'b', 'c'] }, { text: ['d', 'e'] });
    const h = harness();
    await h.run.runPrompt({ prompt: prompt({ overridePromptTimes: '2' }), text: 'sel', forceBypassMoreParameters: true, clear: true });
    expect(page(h).map((r) => r.text)).toEqual(['abc', 'de']);
    expect(h.calls.diffs).toBe(2);
    expect(page(h)[0].diff).toEqual([{ a: 'sel', b: 'abc' }]);
    expect(h.calls.agents).toHaveLength(2);
    expect(h.calls.pulses).toEqual(['prompt']);
  });

  it('uses the model run count when the prompt has none', async () => {
    const h = harness();
    await h.run.runPrompt({ prompt: prompt({ overridePromptTimes: '' }), text: 'x', forceBypassMoreParameters: true });
    expect(page(h)).toHaveLength(3);
  });

  it('renders the streamed Markdown at most once per frame', async () => {
    p.script('lmstudio', { text: ['one ', 'two ', 'three ', 'four'] });
    const h = harness();
    const result = (await h.run.promptMultiple({ prompt: prompt(), text: 'x' })) as PromptResultRecord;
    expect(h.calls.frames).toHaveLength(1);
    expect(h.calls.renders).toBe(1);
    expect(result.renderedHtml).toBe('<p>one two three four</p>');
  });

  it('keeps a forced temperature, 0 included, through the text pipeline', async () => {
    const h = harness();
    await h.run.runPrompt({ prompt: prompt(), text: 'x', forceBypassMoreParameters: true, forceTemperature: 0 });
    expect((p.requests('lmstudio')[0].body as { temperature: number }).temperature).toBe(0);
  });

  it('feeds the first answer of a chain into the next run by name', async () => {
    p.script('lmstudio', { text: 'FIRST' }, { text: 'SECOND' });
    const h = harness();
    const chained = prompt({
      enablePromptRuns: true,
      runs: [
        { name: 'Default Run', changeModel: false, changeTemperature: false, changePrompts: false },
        { name: 'Run 2', changeModel: true, changeModelValue: 'm2', changeTemperature: true, changeTemperatureValue: 0, changePrompts: true, systemPrompt: 'S2', userPrompt: 'Improve: $output.Default Run' },
      ],
    });
    const out = await h.run.promptMultiple({ prompt: chained, text: 'draft', abortController: new AbortController() });
    expect(out).toBeNull();
    const second = p.requests('lmstudio')[1].body as { model: string; temperature: number; messages: { content: string }[] };
    expect(second.model).toBe('other-model');
    expect(second.temperature).toBe(0);
    expect(second.messages.map((m) => m.content)).toEqual(['S2', 'Improve: FIRST']);
    expect(page(h).map((r) => r.request.resultTitle)).toEqual(['Default Run', 'Run 2']);
  });

  it('stops at a result that carries an error: no diff, agents or repeats', async () => {
    const h = harness({ model: { type: 'cloud' }, deps: { isGuest: () => true } });
    const out = (await h.run.promptMultiple({ prompt: prompt(), text: 'x', promptTimes: 3 })) as PromptResultRecord;
    expect(out.error).toBeTruthy();
    expect(page(h)).toHaveLength(1);
    expect(h.calls.diffs).toBe(0);
    expect(h.calls.agents).toHaveLength(0);
  });

  it('shows the prompting error for a failure but nothing for a stop', async () => {
    p.script('lmstudio', { status: 500 }, { status: 500 });
    const h = harness();
    await h.run.promptMultiple({ prompt: prompt(), text: 'x' });
    expect(h.deps.notices.map((n) => n.message)).toEqual([PROMPTING_ERROR]);

    p.script('lmstudio', { text: ['a', 'b', 'c'], pieceDelayMs: 100 });
    const h2 = harness();
    const controller = new AbortController();
    const out = await h2.run.promptMultiple({ prompt: prompt(), text: 'x', abortController: controller, onOutput: (_t, piece) => piece && controller.abort() });
    expect(out).toBeNull();
    expect(h2.deps.notices).toEqual([]);
  });

  it('returns without a run for a disabled model', async () => {
    const h = harness({ model: { type: 'client-ollama', enabled: false } });
    expect(await h.run.promptMultiple({ prompt: prompt(), text: 'x' })).toBeUndefined();
    expect(page(h)).toHaveLength(0);
  });

  it('returns the construction for a preview', async () => {
    const h = harness();
    const c = (await h.run.promptMultiple({ prompt: prompt(), text: 'x', previewOnly: true })) as { userPrompt: string };
    expect(c.userPrompt).toBe('x');
    expect(p.requests('lmstudio')).toHaveLength(0);
  });
});

describe('the run dialog', () => {
  it.each<[string, Sketch<EnginePrompt>, Sketch<EngineModel>, boolean]>([
    ['a text prompt shows it', {}, {}, true],
    ['an analysis prompt does not', { promptType: 'selectionAnalysis' }, {}, false],
    ['a chat prompt does not', { promptType: 'chat' }, {}, false],
    ['a chat prompt of a translating model without a language does', { promptType: 'chat' }, { args: { targetLanguages: [{ code: 'de' }] } }, true],
    ['a chat prompt with its own language does not', { promptType: 'chat', targetLanguage: { code: 'de' } }, { args: { targetLanguages: [{ code: 'de' }] } }, false],
  ])('%s', (_n, over, model, shown) => {
    const h = harness({ model });
    h.run.runPrompt({ prompt: prompt({ ...over, overridePromptTimes: '0' }), text: 'x' });
    expect(h.state.promptParametersShown).toBe(shown);
  });

  it('prepares inputs, context and remembered parameter values', () => {
    const h = harness({ selection: 'picked' });
    const P = prompt({ parameters: [{ name: 'tone', default: 'calm' }, { name: 'size', default: 'S' }] });
    h.state.promptParametersValue = [{ name: 'tone', value: 'dark', prompt: P }] as never;
    h.run.runPrompt({ prompt: P, text: 'x' });
    expect(h.state.promptUserInputs.map((i) => i.id)).toEqual(['Selected Text']);
    expect(h.state.promptContext.map((i) => i.id)).toEqual(['Selected Text']);
    expect((h.state.promptParametersValue as { name: string; value: unknown }[]).map((v) => [v.name, v.value])).toEqual([
      ['tone', 'dark'],
      ['size', 'S'],
    ]);
    expect(h.state.currentPromptConfirmationRequest).toMatchObject({ text: 'x' });
  });

  it('starts from the default context of the prompt without the excluded items', () => {
    const h = harness();
    h.run.runPrompt({ prompt: prompt({ overrideContexts: true, defaultContextTypes: ['Previous Text', 'Current File'], excludedContextTypes: ['Current File'] }), text: 'x' });
    expect(h.state.promptContext.map((i) => i.id)).toEqual(['Previous Text']);
  });

  it('runs at once with the remembered context while Ctrl is held', async () => {
    const h = harness();
    const P = prompt({ userPrompt: '$context', info: { tags: ['context'] } });
    h.run.setSavedPromptRunData(P, 'lastContext', [contextCurrentFile]);
    h.ctrl.down = true;
    await h.run.runPrompt({ prompt: P, text: 'x' });
    expect(h.state.promptParametersShown).toBe(false);
    expect(h.state.promptContext.map((i) => i.id)).toEqual(['Current File']);
    expect(page(h)[0].contextTypes?.map((i) => i.id)).toEqual(['Current File']);
  });

  it('merges the dialog choices into a confirmed request', async () => {
    const h = harness();
    h.state.promptContext = [contextPreviousText] as never;
    const P = prompt({ hasParameters: true, parameters: [{ name: 'tone' }], userPrompt: '$tone $selection' });
    h.state.promptParametersValue = [{ name: 'tone', value: 'Dark' }] as never;
    await h.run.executePromptRequest({ prompt: P, text: 'x', forceTemperature: 0.3 });
    const body = p.requests('lmstudio')[0].body as { temperature: number; messages: { content: string }[] };
    expect(body.temperature).toBe(0.3);
    expect(body.messages[1].content).toBe('Dark x');
    expect(page(h)[0].contextTypes?.map((i) => i.id)).toEqual(['Previous Text']);
  });
});

describe('replies and actions', () => {
  it('replies with the earlier messages, the answer and the reply on the same page', async () => {
    p.script('lmstudio', { text: 'First answer' }, { text: 'Second' });
    const h = harness();
    const first = (await h.run.promptMultiple({ prompt: prompt(), text: 'question', clear: true })) as PromptResultRecord;
    await h.run.replyToPromptResult(first, 'Shorter please');
    const body = p.requests('lmstudio')[1].body as { messages: { role: string; content: string }[] };
    expect(body.messages).toEqual([
      { role: 'system', content: 'S' },
      { role: 'user', content: 'question' },
      { role: 'assistant', content: 'First answer' },
      { role: 'user', content: 'Shorter please' },
    ]);
    expect(page(h).map((r) => r.text)).toEqual(['First answer', 'Second']);
    expect(await h.run.replyToPromptResult(first, '   ')).toBeUndefined();
  });

  it('saves an answer to a variable and reports a missing prompt', () => {
    const h = harness();
    const r = h.run.createPromptResult2({ prompt: prompt() });
    r.originalText = 'kept';
    h.run.runPromptResultAction(r, { type: 'Save to Variable', typeParameter: 'Notes' });
    h.run.runPromptResultAction(r, { type: 'Save to Variable', typeParameter: 'Nope' });
    h.run.runPromptResultAction(r, { type: 'Run Prompt', typeParameter: 'gone' });
    expect(h.calls.vars.Notes).toBe('kept');
    expect(h.deps.notices).toEqual([
      { message: 'Copied to Notes', type: 'positive', position: 'top-right', timeout: 1000 },
      { message: 'Prompt not found', type: 'negative', position: 'bottom-right' },
    ]);
  });
});

describe('analysis, brainstorm and suggest', () => {
  it('runs the enabled analysis prompts together into the analysis list', async () => {
    p.script('lmstudio', { text: 'A1', pieceDelayMs: 30 }, { text: 'A2' });
    const prompts = [prompt({ id: 'a', promptType: 'selectionAnalysis' }), prompt({ id: 'b', promptType: 'general' }), prompt({ id: 'c', promptType: 'general' })];
    const h = harness({ selection: 'The sel', prompts });
    h.state.analysisPromptsSettings = {
      prompts: [
        { promptId: 'a', enabled: true, runOnSelection: true },
        { promptId: 'b', enabled: true, runOnSelection: false },
        { promptId: 'c', enabled: false, runOnSelection: true },
        { promptId: 'missing', enabled: true, runOnSelection: true },
      ],
    } as never;
    await h.run.promptSelectionAnalysisPrompts(false);
    expect(h.state.selectionPromptResults).toHaveLength(0);
    const running = h.run.promptSelectionAnalysisPrompts(true);
    expect(h.state.selectionAnalysisRunning).toBe(true);
    await running;
    expect(h.state.selectionAnalysisRunning).toBe(false);
    expect((h.state.selectionPromptResults as PromptResultRecord[]).map((r) => r.prompt.id).sort()).toEqual(['a', 'b']);
    expect(h.calls.pulses).toEqual(['analysis']);
    expect(page(h)).toHaveLength(0);
  });

  it('runs the brainstorm prompt on the selection into its list', async () => {
    const h = harness({ selection: 'idea', prompts: [prompt({ id: 'bs', promptType: 'general' })] });
    h.state.brainstormingPrompt = { label: 'Fix', value: 'bs' };
    await h.run.promptBrainstormPrompt();
    expect(h.state.brainstormPromptResults).toHaveLength(1);
    expect(h.state.brainstormPromptRunning).toBe(false);
    h.state.brainstormingPrompt = { label: 'Gone', value: 'nope' };
    await h.run.promptBrainstormPrompt();
    expect(h.state.brainstormPromptResults).toHaveLength(1);
  });

  it('runs the brainstorm prompt with its own values only, never those of the last run dialog', async () => {
    p.script('lmstudio', { text: 'Ideas' });
    const other = prompt({ id: 'other', parameters: [{ name: 'tone', default: 'grim' }] });
    const bs = prompt({ id: 'bs', promptType: 'general', hasParameters: true, parameters: [{ name: 'count' }], userPrompt: 'Give $count' });
    const h = harness({ selection: 'idea', prompts: [other, bs] });
    // the run dialog was last opened for another prompt
    h.run.runPrompt({ prompt: other, text: 'x' });
    expect(h.state.promptParametersShown).toBe(true);
    h.state.brainstormingPrompt = { label: 'Fix', value: 'bs' };
    const own = [{ name: 'count', value: '5', prompt: bs }];
    await h.run.promptBrainstormPrompt(own);
    const record = (h.state.brainstormPromptResults as PromptResultRecord[])[0];
    expect(record.parametersValue?.map((v) => [v.name, v.value])).toEqual([['count', '5']]);
    // the view's list is left as the view made it
    expect(own.map((v) => v.name)).toEqual(['count']);
    expect((p.requests('lmstudio')[0].body as { messages: { content: string }[] }).messages[1].content).toBe('Give 5');
  });
});

describe('what the model or the writer said reaches the request unchanged', () => {
  type Body = { messages: { role: string; content: string }[] };
  const sent = (i: number) => (p.requests('lmstudio')[i].body as Body).messages;
  const SAID = ["Keep $selection, $text and $context", "$& $1 $' $` $$", '$output.Default Run'];

  it.each(SAID)('an earlier answer of a chain: %s', async (answer) => {
    p.script('lmstudio', { text: answer }, { text: 'SECOND' });
    const h = harness();
    const chained = prompt({
      enablePromptRuns: true,
      runs: [
        { name: 'Default Run', changeModel: false, changeTemperature: false, changePrompts: false },
        { name: 'Run 2', changeModel: false, changeTemperature: false, changePrompts: true, systemPrompt: 'S2', userPrompt: 'Improve: $output.Default Run' },
      ],
    });
    await h.run.promptMultiple({ prompt: chained, text: 'draft', abortController: new AbortController() });
    expect(sent(1).map((m) => m.content)).toEqual(['S2', 'Improve: ' + answer]);
  });

  it.each(SAID)('an answer and a reply to it: %s', async (said) => {
    p.script('lmstudio', { text: said }, { text: 'Second' });
    const h = harness();
    const first = (await h.run.promptMultiple({ prompt: prompt(), text: 'question', clear: true })) as PromptResultRecord;
    await h.run.replyToPromptResult(first, 'Again: ' + said);
    expect(sent(1).slice(-2)).toEqual([
      { role: 'assistant', content: said },
      { role: 'user', content: 'Again: ' + said },
    ]);
  });

  it('agent turns of a run built from an edited preview come after its own messages', async () => {
    p.script('lmstudio', { text: 'Draft with $selection' }, { text: 'Better draft' });
    const refiner: PromptAgent = sketch<PromptAgent>({ id: 'ag', title: 'Polish', type: 'Refiner', prompt: 'Polish $selection' });
    const h = harness({ agents: [refiner] });
    const P = prompt({ agents: [{ agentId: 'ag' }] });
    const preview = (await h.run.promptMultiple({ prompt: P, text: 'x', previewOnly: true })) as ConstructedPrompt;
    const edited = { ...preview, textMessages: [{ type: 'system', text: 'S' }, { type: 'user', text: 'Edited by hand' }] };
    const result = (await h.run.promptMultiple({ prompt: P, text: 'x', forceInput: edited, abortController: new AbortController() })) as PromptResultRecord;
    expect(sent(0).map((m) => m.content)).toEqual(['S', 'Edited by hand']);
    expect(sent(1)).toEqual([
      { role: 'system', content: 'S' },
      { role: 'user', content: 'Edited by hand' },
      { role: 'assistant', content: 'Draft with $selection' },
      { role: 'user', content: 'Polish $selection' },
    ]);
    expect(result.text).toBe('Better draft');
  });
});

describe('failed and stopped runs', () => {
  /** A cloud stream answering with these chunks, as the backend sends them. */
  const cloudAnswer = (...chunks: string[]) =>
    (async () =>
      new Response(
        new ReadableStream({
          start(c) {
            for (const chunk of chunks) c.enqueue(new TextEncoder().encode(chunk));
            c.close();
          },
        }),
        { status: 200 },
      )) as unknown as typeof fetch;

  it.each([
    ['in one chunk', ['Half an answer[[META]][[ERROR]]Quota exceeded']],
    ['after streamed text', ['Half an ', 'answer', '[[META]]', '[[ERROR]]Quota exceeded']],
  ])('an error in the cloud answer %s: one notification, a failed run, no partial answer', async (_n, chunks) => {
    const h = harness({ model: { type: 'cloud', args: { apiCallType: 'chat' } }, deps: { fetch: cloudAnswer(...chunks) } });
    const out = await h.run.runPrompt({ prompt: prompt(), text: 'x', forceBypassMoreParameters: true, clear: true });
    expect(out).toBeNull();
    expect(h.deps.notices.map((n) => n.message)).toEqual(['Quota exceeded']);
    const [card] = page(h);
    expect(card).toMatchObject({ text: '', originalText: '', error: 'Quota exceeded', isGenerating: false, waitingForResponse: false });
    expect(String(card.renderedHtml ?? '')).not.toContain('Half');
    expect(h.calls.diffs).toBe(0);
    expect(h.calls.agents).toHaveLength(0);
  });

  it.each<[string, Sketch<EnginePrompt>]>([
    ['a single run', {}],
    ['a repeated run', { overridePromptTimes: '3' }],
    ['a chain', { enablePromptRuns: true, runs: [{ name: 'Default Run' }] }],
  ])('%s whose stop signal already fired lists no waiting card and sends nothing', async (_n, over) => {
    const h = harness();
    const controller = new AbortController();
    controller.abort();
    const out = await h.run.runPrompt({ prompt: prompt(over), text: 'x', forceBypassMoreParameters: true, clear: true, abortController: controller });
    expect(out).toBeNull();
    expect(page(h).filter((r) => r.waitingForResponse || r.isGenerating)).toEqual([]);
    expect(p.requests('lmstudio')).toHaveLength(0);
    expect(h.deps.notices).toEqual([]);
  });
});
