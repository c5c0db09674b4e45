// The run pipeline of the store "prompts": result records and where they go, tab histories,
// runPrompt and its dialog state, repeated and chained runs, replies, result actions and the
// analysis, brainstorm and suggest runs. Engines and construction are called through ports.
import type {
  ConstructedPrompt,
  ContextItem,
  EngineModel,
  EnginePrompt,
  PromptParameterValue,
  PromptRequest,
  PromptResultRecord,
  TextMessage,
} from '../../lib/prompt/records';
import { constructPromptInput as construct } from '../../lib/prompt/construct';
import { missingVariableNotice } from '../../lib/prompt/construct';
import { clonePromptRequest } from '../../lib/prompt/request';
import { generateId } from '../../lib/pageTree';
import {
  builtInContextItems,
  contextCurrentFile,
  contextSelectedText,
  inputCurrentFile,
  inputSelectedText,
  resolveContextIds,
  type ContextId,
} from '../../lib/prompt/context';
import { StreamedMarkdown } from '../../lib/prompt/streamedMarkdown';
import type { EditorTexts, ProjectTexts } from '../../lib/prompt/sources';
import type { TextTools } from '../../lib/prompt/textTools';
import type { EngineDeps } from '../../services/engines/context';
import { abortError, isAbortError } from '../../services/engines/clientOptions';
import { CloudMetaError } from '../../services/engines/cloud';
import { ABORTED_BEFORE_START, negativeNotice, type Notice } from '../../services/engines/notices';
import { pushLastPrompt as pushBounded, type LastPromptEntry } from '../../services/engines/requestConsole';
import { loadTokenizer } from '../../services/tokenizer';
import type { PromptsState, TabData } from './state';

// The engines with their provider libraries, and the tokenizer with its vocabulary, are large:
// they load with the first run, not with the first screen.
const loadStreamingEngines = () => Promise.all([import('../../services/engines/execute'), loadTokenizer()]).then(([m]) => m);
const loadSimpleEngine = () => Promise.all([import('../../services/engines/simple'), loadTokenizer()]).then(([m]) => m);

export const PROMPTING_ERROR = 'An error occurred while prompting';
const MAX_PROMPT_PAGES = 30;
const PROMPTS_TAB = 1;
const CHAT_TAB = 2;

export interface RunPorts {
  engine: EngineDeps;
  tools: TextTools;
  project(): ProjectTexts;
  editor(): EditorTexts | null;
  /** The open page's plain text is not blank. */
  openPageHasText(): boolean;
  selectedMarkdown(): string;
  documentMarkdown(): string;
  computeWordDiff(before: string, after: string): unknown;
  /** Renders streamed Markdown for the result views. */
  renderMarkdown(text: string): string;
  /** Calls back once before the next repaint. */
  requestFrame(callback: () => void): void;
  runAgents(request: PromptRequest, result: PromptResultRecord): Promise<void>;
  confirmProjectAgent(request: PromptRequest): void;
  /** The open page's counts, in steps; null once `stale` says a later count was asked. */
  tokenCounts(stale: () => boolean): Promise<{ tokens: number; words: number } | null>;
  /** Starts following the editor's selection for the run's insert; null without one. */
  followSelection(): number | null;
  setVariable(title: string, value: string): boolean;
  layout: {
    ctrlDown(): boolean;
    notifyNewPrompt(): void;
    notifyNewAnalysis(): void;
    notifyNewBrainstorming(): void;
    notifyNewSuggest(): void;
    openPromptActionDialog(action: unknown, result: PromptResultRecord): void;
  };
}

export interface RunRecords {
  getModel(id: string | null | undefined): EngineModel | null | undefined;
  getPromptById(id: string): EnginePrompt | null | undefined;
}

type Prompt = EnginePrompt & { entry?: { contextTypes?: ContextId[] } };

/** Whether a run dialog value was entered for this prompt (analysis runs carry a copy of it). */
const sameDialogPrompt = (value: PromptParameterValue, prompt: EnginePrompt) =>
  value.prompt === prompt || (value.prompt as EnginePrompt | undefined)?.id === prompt.id;
/** A value that names no prompt is taken for the prompt at hand. */
const enteredFor = (value: PromptParameterValue, prompt: EnginePrompt) => !value.prompt || sameDialogPrompt(value, prompt);

const resultTabOf = (prompt: EnginePrompt) => (prompt.promptType === 'chat' ? CHAT_TAB : PROMPTS_TAB);

export function createPromptRunActions(state: PromptsState, records: RunRecords, portsOf: () => RunPorts) {
  const s = state as PromptsState & { lastPrompts: LastPromptEntry[] };
  const aborted = (r: PromptRequest) => r.abortController?.signal.aborted === true;
  const modelOf = (request: PromptRequest) =>
    records.getModel(request.forceModelId || request.prompt?.modelId) ?? null;

  // --- tabs and history ----------------------------------------------------

  function getTabData(tabId: number | null | undefined): TabData | null {
    if (tabId === null || tabId === undefined) return null;
    if (!s.tabData[tabId]) s.tabData[tabId] = { promptResultsHistory: [], promptResultsIndex: 0 };
    return s.tabData[tabId];
  }

  function newPromptResultsHistory(tabId: number): void {
    const tab = getTabData(tabId)!;
    tab.promptResultsHistory.push([]);
    tab.promptResultsIndex = tab.promptResultsHistory.length - 1;
  }

  function newPromptResultsPage(tabId: number): void {
    newPromptResultsHistory(tabId);
    portsOf().layout.notifyNewPrompt();
  }

  function removePromptResultsHistoryItem(tabId: number, index: number | null | undefined): void {
    const tab = getTabData(tabId);
    if (!tab || index === null || index === undefined || index < 0 || index >= tab.promptResultsHistory.length) return;
    tab.promptResultsHistory.splice(index, 1);
    tab.promptResultsIndex = Math.max(0, tab.promptResultsIndex - 1);
  }

  function setCurrentTabResultsIndex(tabId: number, index: number): void {
    const tab = getTabData(tabId);
    if (tab) tab.promptResultsIndex = index;
  }

  function clearPromptHistory(tabId: number): void {
    const tab = getTabData(tabId);
    if (!tab) return;
    tab.promptResultsHistory.splice(0);
    tab.promptResultsIndex = 0;
  }

  function setCurrentTabId(tabId: number | null | undefined): void {
    const tab = s.tabs.find((t) => t.id === tabId);
    if (tab) s.currentTab = tab;
  }

  function currentPage(tabId: number): PromptResultRecord[] {
    const tab = getTabData(tabId)!;
    if (tab.promptResultsHistory.length === 0) newPromptResultsHistory(tabId);
    return tab.promptResultsHistory[tab.promptResultsIndex] as PromptResultRecord[];
  }

  // --- result records ------------------------------------------------------

  function createPromptResult2(request: PromptRequest): PromptResultRecord {
    const record: PromptResultRecord = {
      id: generateId(),
      request,
      prompt: request.prompt,
      text: '',
      originalText: '',
      meta: null,
      type: 'text',
      waitingForResponse: true,
      contextTypes: request.contextTypes,
      parametersValue: request.parametersValue,
      userInputs: request.userInputs,
      collapsed: false,
    };
    const type = request.prompt?.promptType;
    if (request.silent) return record;
    let list: PromptResultRecord[];
    if (type === 'selectionAnalysis' || request.promptSource === 'selectionAnalysis') {
      list = s.selectionPromptResults as PromptResultRecord[];
    } else if (request.promptSource === 'brainstorm') list = s.brainstormPromptResults as PromptResultRecord[];
    else if (request.promptSource === 'suggest') list = s.suggestPromptResults as PromptResultRecord[];
    else if (type === 'chat') list = currentPage(CHAT_TAB);
    else {
      list = currentPage(PROMPTS_TAB);
      const tab = getTabData(PROMPTS_TAB)!;
      if (tab.promptResultsHistory.length > MAX_PROMPT_PAGES) {
        tab.promptResultsHistory.shift();
        tab.promptResultsIndex = Math.max(0, tab.promptResultsIndex - 1);
      }
    }
    list.push(record);
    const stored = list[list.length - 1];
    return stored;
  }

  function stopPrompt(result: PromptResultRecord): void {
    result.abortController?.abort();
    result.isGenerating = false;
  }

  function onStreamingPromptingEnd(_request: PromptRequest, result: PromptResultRecord): void {
    result.isGenerating = false;
  }

  function finishPromptResult(result: PromptResultRecord): void {
    if (result.request?.noTrim) return;
    result.text = (result.text ?? '').trim();
    result.originalText = (result.originalText ?? '').trim();
  }

  function removePromptResult(result: PromptResultRecord): void {
    stopPrompt(result);
    for (const list of [s.brainstormPromptResults, s.suggestPromptResults, s.selectionPromptResults]) {
      const at = list.indexOf(result);
      if (at >= 0) list.splice(at, 1);
    }
    // looks in the page shown without opening one
    const tab = getTabData(resultTabOf(result.prompt))!;
    const page = tab.promptResultsHistory[tab.promptResultsIndex] as PromptResultRecord[] | undefined;
    const at = page?.indexOf(result) ?? -1;
    if (at >= 0) page!.splice(at, 1);
  }

  function pushLastPrompt(entry: LastPromptEntry): LastPromptEntry {
    return pushBounded(s.lastPrompts, entry);
  }

  // --- construction --------------------------------------------------------

  function constructPromptInput(request: PromptRequest, useRawHtml = false, result?: PromptResultRecord | null) {
    const ports = portsOf();
    const model = modelOf(request);
    if (!model) throw new Error('Model is not downloaded or enabled.');
    return construct(
      request,
      { model, project: ports.project(), editor: ports.editor(), tools: ports.tools, result: result === undefined ? (request.pr ?? null) : result },
      useRawHtml,
    );
  }

  function checkBeforePrompting(constructed: ConstructedPrompt, _request?: PromptRequest): void {
    const notice = missingVariableNotice(constructed);
    if (notice) portsOf().engine.notify(notice as Notice);
  }

  /** Renders the streamed Markdown at most once per frame, and once more at the end. */
  function frameRenderedOutput(request: PromptRequest, result: PromptResultRecord): void {
    const ports = portsOf();
    const own = request.onOutput;
    let scheduled = false;
    const markdown = new StreamedMarkdown(ports.renderMarkdown);
    const render = () => {
      scheduled = false;
      result.renderedHtml = markdown.update(result.text);
    };
    request.onOutput = (text, piece, done, failed, req, res) => {
      if (done) render();
      else if (!scheduled) {
        scheduled = true;
        ports.requestFrame(render);
      }
      own?.(text, piece, done, failed, req, res);
    };
  }

  function startResult(request: PromptRequest): PromptResultRecord {
    const result = createPromptResult2(request);
    result.isGenerating = true;
    const controller = request.abortController ?? new AbortController();
    request.abortController = controller;
    result.abortController = controller;
    request.pr = result;
    return result;
  }

  async function promptInternalStreaming(request: PromptRequest): Promise<PromptResultRecord> {
    const ports = portsOf();
    // a run stopped before it began lists no card that would wait for an answer forever
    if (aborted(request)) throw abortError(ABORTED_BEFORE_START);
    const result = startResult(request);
    const model = modelOf(request);
    if (!model) {
      ports.engine.notify(negativeNotice('Prompt cannot be executed, no execution engine found.'));
      result.error = 'Model is not downloaded or enabled.';
      result.isGenerating = false;
      result.waitingForResponse = false;
      throw new Error(String(result.error));
    }
    let constructed: ConstructedPrompt;
    try {
      constructed = constructPromptInput(request, false, result);
    } catch (error) {
      result.isGenerating = false;
      result.error = error instanceof Error ? error.message : String(error);
      throw error;
    }
    checkBeforePrompting(constructed, request);
    const ownOutput = request.onOutput;
    frameRenderedOutput(request, result);
    try {
      const { executeConstructedPrompt } = await loadStreamingEngines();
      return await executeConstructedPrompt(request, result, constructed, ports.engine);
    } finally {
      request.onOutput = ownOutput;
      onStreamingPromptingEnd(request, result);
    }
  }

  async function promptInternalSimple(request: PromptRequest): Promise<PromptResultRecord | undefined> {
    if (request.abortController?.signal.aborted) return undefined;
    const ports = portsOf();
    const result = startResult(request);
    try {
      const constructed = constructPromptInput(request, request.useRawHtml === true, result);
      checkBeforePrompting(constructed, request);
      const { runSimpleCompletion } = await loadSimpleEngine();
      return await runSimpleCompletion(request, result, constructed, ports.engine);
    } finally {
      result.isGenerating = false;
    }
  }

  // --- run data and counts -------------------------------------------------

  function getSavedPromptRunData(prompt: EnginePrompt, key: string): unknown {
    return s.savedPromptRunData[prompt.id]?.[key];
  }

  function setSavedPromptRunData(prompt: EnginePrompt, key: string, value: unknown): void {
    (s.savedPromptRunData[prompt.id] ??= {})[key] = value;
  }

  // a count started later makes an earlier one, still running, stop
  let countsAsked = 0;
  async function updateTokens(): Promise<void> {
    const asked = ++countsAsked;
    try {
      await loadTokenizer();
    } catch (error) {
      console.error('[Prompts] The tokenizer could not be loaded:', error);
      return;
    }
    const counts = await portsOf().tokenCounts(() => asked !== countsAsked);
    if (!counts) return;
    s.currentTokensCount = counts.tokens;
    s.currentWordsCount = counts.words;
  }

  function setCharsCount(n: number): void {
    s.currentCharsCount = n;
  }

  // --- checks and diffs ----------------------------------------------------

  function canPrompt(prompt: EnginePrompt | null | undefined): boolean {
    const m = prompt ? records.getModel(prompt.modelId) : null;
    return !!m && m.enabled === true && m.downloaded === true;
  }

  function canPromptRequest(request: PromptRequest): boolean {
    const m = modelOf(request);
    return !!m && m.enabled === true && m.downloaded === true;
  }

  function calculateDiffs(request: PromptRequest, result: PromptResultRecord): void {
    const type = request.prompt?.promptType;
    if (type !== 'general' && type !== 'selection' && type !== 'selectionAnalysis') return;
    const answer = (result.text ?? '').replace(/^\s+/, '').split('\n').join('<br>');
    if (!answer) return;
    result.diff = portsOf().computeWordDiff(typeof request.text === 'string' ? request.text : '', answer);
  }

  // --- the pipeline --------------------------------------------------------

  async function promptMultiple(request: PromptRequest): Promise<PromptResultRecord | ConstructedPrompt | null | undefined> {
    if (!canPromptRequest(request)) return undefined;
    // a preview shows the construction only and leaves every result as it is
    if (request.previewOnly) return constructPromptInput(request, false, null);
    const P = request.prompt;
    const ports = portsOf();
    if (request.clear && !request.silent && P.promptType !== 'selectionAnalysis' && request.promptSource !== 'selectionAnalysis') {
      newPromptResultsPage(resultTabOf(P));
    }
    await updateTokens();
    let last: PromptResultRecord | null = null;
    try {
      if (P.enablePromptRuns && P.runs?.length && !request.silent) {
        const done: { name: string; result: PromptResultRecord }[] = [];
        for (const run of P.runs) {
          const copy = clonePromptRequest(request, true);
          if (run.changeModel) copy.forceModelId = run.changeModelValue;
          if (run.changeTemperature) copy.forceTemperature = run.changeTemperatureValue;
          if (run.changePrompts) {
            copy.systemPrompt = run.systemPrompt ?? null;
            copy.userPrompt = run.userPrompt ?? null;
            // filled with the templates' own placeholders, so an answer is never read as a template
            copy.runOutputs = done.map((d) => ({ name: d.name, text: d.result.originalText ?? '' }));
          }
          if (aborted(request) || aborted(copy)) return null;
          copy.resultTitle = run.name;
          const result = await promptInternalStreaming(copy);
          if (result.error) return null;
          calculateDiffs(copy, result);
          if (aborted(copy)) return null;
          await ports.runAgents(copy, result);
          done.push({ name: run.name, result });
          last = result;
        }
        return null;
      }
      const times = request.promptTimes || 1;
      for (let i = 0; i < times; i++) {
        const result = await promptInternalStreaming(request);
        if (aborted(request)) return null;
        // A result that carries an error (a guest on a cloud model) ends the run here.
        if (result.error) return result;
        calculateDiffs(request, result);
        if (aborted(request)) return null;
        await ports.runAgents(request, result);
        last = result;
      }
      return last;
    } catch (error) {
      if (isAbortError(error, request.abortController?.signal)) console.log('Prompt stopped:', error);
      else if (error instanceof CloudMetaError) console.error('[Prompts]', error);
      else {
        console.error('[Prompts]', error);
        ports.engine.notify(negativeNotice(PROMPTING_ERROR));
      }
      return last;
    }
  }

  function promptAgain(request: PromptRequest) {
    return promptMultiple(request);
  }

  function mergeById(base: ContextItem[], extra: ContextItem[] | null | undefined): ContextItem[] {
    const out = [...base];
    for (const item of extra ?? []) if (!out.some((x) => x.id === item.id)) out.push(item);
    return out;
  }

  function runCount(request: PromptRequest): number {
    const P = request.prompt;
    if (P.overridePromptTimes) {
      const n = parseInt(P.overridePromptTimes, 10);
      if (Number.isFinite(n)) return n;
    }
    return modelOf(request)?.promptTimes ?? 1;
  }

  function mergeDialogChoices(request: PromptRequest, chat: boolean): void {
    const P = request.prompt;
    if (P.info?.tags?.includes('context') && s.promptContext) {
      setSavedPromptRunData(P, 'lastContext', [...s.promptContext]);
    }
    const dialogContext = mergeById([...s.promptContext], request.appendContext);
    const dialogInputs = [...s.promptUserInputs];
    request.contextTypes = chat ? dialogContext : mergeById(dialogContext, request.contextTypes);
    request.userInputs = chat ? dialogInputs : mergeById(dialogInputs, request.userInputs);
    // A temperature chosen in the selector, the dialog or the preview stays on the request.
    request.promptTimes = runCount(request);
    // The dialog's values are those of the prompt it was last opened for: another prompt's stay out,
    // and a caller's own list (the brainstorm view's fields) is never grown in place.
    const dialogValues = (s.promptParametersValue as PromptParameterValue[]).filter((v) => enteredFor(v, P));
    if (!request.parametersValue) request.parametersValue = [...dialogValues];
    else {
      const own = request.parametersValue;
      request.parametersValue = [...own, ...dialogValues.filter((v) => !own.some((x) => x.name === v.name))];
    }
  }

  function runTextPromptRequest(request: PromptRequest) {
    mergeDialogChoices(request, false);
    return promptMultiple(request);
  }

  function runChatPromptRequest(request: PromptRequest) {
    mergeDialogChoices(request, true);
    return promptMultiple(request);
  }

  function dispatch(request: PromptRequest) {
    const type = request.prompt.promptType;
    if (type === 'general' || type === 'insert' || type === 'selection' || type === 'selectionAnalysis') {
      return runTextPromptRequest(request);
    }
    if (type === 'chat') return runChatPromptRequest(request);
    return undefined;
  }

  function runPrompt(request: PromptRequest) {
    const ports = portsOf();
    const P = request.prompt;
    const M = modelOf(request);
    if (P.tabId) setCurrentTabId(P.tabId);
    // a reply or a re-run keeps the passage of the run it continues
    if (request.runSelection === undefined) request.runSelection = ports.followSelection();
    s.promptUserInputs = [];
    const showDialog =
      !ports.layout.ctrlDown() &&
      (request.forceShowContextSelection === true ||
        (!request.forceBypassMoreParameters &&
          P.promptType !== 'selectionAnalysis' &&
          (P.promptType !== 'chat' || (!!M?.args?.targetLanguages?.length && !P.targetLanguage))));
    const remembered = getSavedPromptRunData(P, 'lastContext') as ContextItem[] | undefined;
    if (!showDialog) {
      if (P.info?.tags?.includes('context') && remembered) s.promptContext = [...remembered] as never;
      request.previewOnly = false;
      request.forceInput = null;
      return dispatch(request);
    }
    const editor = ports.editor();
    if (editor) {
      if (!editor.hasSelection()) s.promptUserInputs = (ports.openPageHasText() ? [{ ...inputCurrentFile }] : []) as never;
      else s.promptUserInputs = [{ ...inputSelectedText }] as never;
    }
    let context: ContextItem[];
    if (remembered) context = [...remembered];
    else if (P.overrideContexts) {
      context = (P.defaultContextTypes ?? [])
        .map((id) => builtInContextItems.find((b) => b.id === (typeof id === 'string' ? id : (id as { value?: string })?.value)))
        .filter((x): x is ContextItem => !!x)
        .map((x) => ({ ...x }));
    } else if (editor) {
      if (editor.hasSelection()) context = [{ ...contextSelectedText }];
      else context = ports.openPageHasText() ? [{ ...contextCurrentFile }] : [];
    } else context = [];
    if (P.overrideContexts) {
      const excluded = (P.excludedContextTypes ?? []).map((x) => (typeof x === 'string' ? x : (x as { value?: string })?.value));
      context = context.filter((c) => !excluded.includes(c.id));
    }
    s.promptContext = context as never;
    const previous = s.promptParametersValue as PromptParameterValue[];
    s.promptParametersValue = (P.parameters ?? []).map((param) => {
      const last = previous.find((v) => v.prompt === P && v.name === param.name) ??
        previous.find((v) => sameDialogPrompt(v, P) && v.name === param.name);
      return {
        name: param.name,
        type: param.type,
        value: last ? last.value : param.default,
        hint: param.hint,
        required: param.required,
        prefixWith: param.prefixWith,
        suffixWith: param.suffixWith,
        examples: param.examples,
        values: Array.isArray(param.values) ? [...param.values] : [],
        prompt: P,
      };
    }) as never;
    s.promptParametersShown = true;
    s.currentPromptConfirmationRequest = request;
    return undefined;
  }

  function executePromptRequest(request: PromptRequest) {
    const P = request.prompt;
    if (P.tabId) setCurrentTabId(P.tabId);
    const regenerating = !!(request.forceInput as { isRegenerating?: boolean } | null | undefined)?.isRegenerating;
    request.clear = regenerating || P.promptType === 'chat' ? false : (request.clear ?? true);
    if (request.agent) {
      portsOf().confirmProjectAgent(request);
      return undefined;
    }
    return dispatch(request);
  }

  // --- replies and actions -------------------------------------------------

  function replyToPromptResult(result: PromptResultRecord, reply: string) {
    if (!reply || !reply.trim()) return undefined;
    const { tools } = portsOf();
    const copy = clonePromptRequest(result.request, false);
    const answer = tools.htmlToPlainText(tools.htmlToPromptText(result.originalText ?? ''));
    copy.appendMessages = [
      ...((result.appendMessages as TextMessage[] | undefined) ?? []),
      { type: 'assistant', text: answer },
      { type: 'user', text: reply },
    ];
    copy.prompt = result.prompt;
    copy.text = result.input ?? '';
    copy.clear = false;
    copy.forceBypassMoreParameters = true;
    return runPrompt(copy);
  }

  function runPromptResultAction(result: PromptResultRecord, action: { type?: string; typeParameter?: string }) {
    const ports = portsOf();
    const answer = ports.tools.htmlToPromptText(result.originalText || result.text || '');
    switch (action.type) {
      case 'Run Prompt': {
        const prompt = records.getPromptById(action.typeParameter ?? '');
        if (!prompt) {
          ports.engine.notify({ message: 'Prompt not found', type: 'negative', position: 'bottom-right' });
          return undefined;
        }
        return runPrompt({ prompt, clear: false, text: answer });
      }
      case 'Add to Context':
        ports.layout.openPromptActionDialog(action, result);
        return undefined;
      case 'Reply':
        return replyToPromptResult(result, action.typeParameter ?? '');
      case 'Save to Variable': {
        const title = action.typeParameter ?? '';
        if (ports.setVariable(title, answer)) {
          ports.engine.notify({ message: 'Copied to ' + title, type: 'positive', position: 'top-right', timeout: 1000 });
        }
        return undefined;
      }
      default:
        return undefined;
    }
  }

  // --- analysis, brainstorm and suggest -------------------------------------

  async function promptSelectionAnalysisPrompts(force: boolean, onSelectionOnly = false): Promise<void> {
    const ports = portsOf();
    const editor = ports.editor();
    if (!editor || !editor.hasSelection()) return;
    const candidates = [
      ...s.prompts.filter((p) => p.enabled && p.promptType === 'selectionAnalysis'),
      ...s.prompts.filter((p) => p.enabled && (p.promptType === 'selection' || p.promptType === 'general')),
    ];
    const entries = (s.analysisPromptsSettings.prompts ?? [])
      .filter((e) => e.enabled && (!onSelectionOnly || e.runOnSelection))
      .map((entry) => ({ entry, prompt: candidates.find((p) => p.id === entry.promptId) }))
      .filter((x): x is { entry: (typeof x)['entry']; prompt: EnginePrompt } => !!x.prompt);
    if ((!s.analysisEnabled && !force) || entries.length === 0 || s.selectionAnalysisRunning) return;
    s.selectionAnalysisRunning = true;
    ports.layout.notifyNewAnalysis();
    s.selectionPromptResults.splice(0);
    const text = ports.selectedMarkdown();
    const project = ports.project();
    try {
      await Promise.all(
        entries.map(({ entry, prompt }) =>
          runPrompt({
            prompt: { ...prompt, entry } as Prompt,
            text,
            forceBypassMoreParameters: true,
            forceShowContextSelection: false,
            promptSource: 'selectionAnalysis',
            contextTypes: resolveContextIds(entry.contextTypes as ContextId[] | undefined, project),
          }),
        ),
      );
    } finally {
      s.selectionAnalysisRunning = false;
    }
  }

  function clearSelectionAnalysisPrompts(): void {
    s.selectionPromptResults.splice(0);
  }

  async function promptBrainstormPrompt(parametersValue: PromptParameterValue[] = []): Promise<void> {
    const ports = portsOf();
    if (!s.brainstormingPrompt || s.brainstormPromptRunning) return;
    const prompt = records.getPromptById(s.brainstormingPrompt.value);
    if (!prompt) return;
    s.brainstormPromptRunning = true;
    ports.layout.notifyNewBrainstorming();
    s.brainstormPromptResults.splice(0);
    try {
      await runPrompt({
        prompt,
        text: ports.editor() ? ports.selectedMarkdown() : '',
        forceBypassMoreParameters: true,
        forceShowContextSelection: false,
        promptSource: 'brainstorm',
        contextTypes: resolveContextIds(s.brainstormPromptContext as ContextId[], ports.project()),
        // what this run used, whatever the writer types into the view's fields later
        parametersValue: parametersValue.map((v) => ({ ...v })),
      });
    } finally {
      s.brainstormPromptRunning = false;
    }
  }

  function clearBrainstormPromptResults(): void {
    s.brainstormPromptResults.splice(0);
  }

  async function promptSuggestPrompt(): Promise<void> {
    const ports = portsOf();
    if (!s.suggestingPrompt || s.suggestPromptRunning) return;
    const prompt = records.getPromptById(s.suggestingPrompt.value);
    if (!prompt) return;
    s.suggestPromptRunning = true;
    ports.layout.notifyNewSuggest();
    s.suggestPromptResults.splice(0);
    try {
      await runPrompt({
        prompt,
        text: ports.editor() ? ports.documentMarkdown() : '',
        forceBypassMoreParameters: true,
        forceShowContextSelection: false,
        promptSource: 'suggest',
        contextTypes: resolveContextIds(s.suggestPromptContext as ContextId[], ports.project()),
      });
    } finally {
      s.suggestPromptRunning = false;
    }
  }

  function clearSuggestPromptResults(): void {
    s.suggestPromptResults.splice(0);
  }

  function abortAgentAnalysis(result: PromptResultRecord): void {
    result.analysisByAgentAborted = true;
    result.analysingByAgentMessage = 'Aborting...';
  }

  return {
    getTabData,
    newPromptResultsHistory,
    newPromptResultsPage,
    removePromptResultsHistoryItem,
    setCurrentTabResultsIndex,
    clearPromptHistory,
    removePromptResult,
    setCurrentTabId,
    createPromptResult2,
    stopPrompt,
    onStreamingPromptingEnd,
    finishPromptResult,
    pushLastPrompt,
    constructPromptInput,
    checkBeforePrompting,
    promptInternalStreaming,
    promptInternalSimple,
    getSavedPromptRunData,
    setSavedPromptRunData,
    updateTokens,
    setCharsCount,
    canPrompt,
    canPromptRequest,
    calculateDiffs,
    promptMultiple,
    promptAgain,
    runTextPromptRequest,
    runChatPromptRequest,
    runPrompt,
    executePromptRequest,
    replyToPromptResult,
    runPromptResultAction,
    promptSelectionAnalysisPrompts,
    clearSelectionAnalysisPrompts,
    promptBrainstormPrompt,
    clearBrainstormPromptResults,
    promptSuggestPrompt,
    clearSuggestPromptResults,
    abortAgentAnalysis,
    clonePromptRequest,
  };
}
