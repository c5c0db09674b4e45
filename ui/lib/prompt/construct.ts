import type {
  ConstructedPrompt,
  ContextItem,
  EngineModel,
  PromptRequest,
  PromptResultRecord,
  TextMessage,
} from './records';
import type { TextTools } from './textTools';
import type { EditorTexts, ProjectTexts } from './sources';
import { buildContextBlock } from './context';
import { collapseBlankLineRuns } from './rawFormat';
import { PlaceholderValues, isEmptyValue, substitutePlaceholders, variableText } from './placeholders';

const REASONING_MODELS = new Set(['o1', 'o3', 'o3-mini', 'o4-mini', 'gpt-5', 'gpt-5-mini', 'gpt-5-nano']);
const takesTemperature = (m: EngineModel | null | undefined) => !!m && !REASONING_MODELS.has(m.modelName ?? '');
const takesReasoningEffort = (m: EngineModel | null | undefined) => !!m && REASONING_MODELS.has(m.modelName ?? '');

export const REPLACE_USER_PROMPT_MARKER = '$$$replaceUserPrompt$$$';

export interface ConstructionEnv {
  model: EngineModel;
  project: ProjectTexts;
  editor: EditorTexts | null;
  tools: TextTools;
  /** The live result, which shows the input and the appended messages. */
  result?: PromptResultRecord | null;
}

const isSet = <T>(v: T | null | undefined): v is T => v !== null && v !== undefined;

export function chooseTemperature(request: PromptRequest, model: EngineModel): number | undefined {
  if (!takesTemperature(model)) return undefined;
  if (isSet(request.forceTemperature)) return request.forceTemperature;
  const o = request.prompt.settings ?? {};
  if (o.overrideTemperature) return o.temperature;
  return model.defaultTemperature;
}

export function chooseReasoningEffort(request: PromptRequest, model: EngineModel): string | undefined {
  if (!takesReasoningEffort(model)) return undefined;
  return request.reasoningEffort || request.prompt.reasoningEffort || model.defaultReasoningEffort || undefined;
}

function currentFileMetadata(project: ProjectTexts): string {
  const p = project.selectedFile;
  if (!p) return 'No file currently selected';
  return JSON.stringify(
    {
      title: p.title || 'Untitled',
      id: p.id,
      synopsis: p.synopsis || '',
      state: p.state || '',
      labels: p.labels || [],
      contextType: p.settings?.contextType?.label || '',
      icon: p.icon || 'mdi-file-outline',
    },
    null,
    2,
  );
}

function parameterText(value: unknown): string {
  if (value && typeof value === 'object' && 'value' in (value as object)) {
    const inner = (value as { value: unknown }).value;
    return isEmptyValue(inner) ? '' : String(inner);
  }
  return isEmptyValue(value) ? '' : String(value);
}

/** Builds the messages, templates and sampling values of one run. */
export function constructPromptInput(request: PromptRequest, env: ConstructionEnv, rawHtml = false): ConstructedPrompt {
  const { model: M, project, editor, tools } = env;
  const P = request.prompt;
  const O = P.settings ?? {};
  const H = rawHtml;
  const X = (t: string | null | undefined) => (H ? (t ?? '') : tools.htmlToPlainText(t ?? ''));
  const prompt = (t: string | null | undefined) => (H ? (t ?? '') : tools.htmlToPromptText(t ?? ''));
  const mentions = (t: string) => tools.expandFileMentions(t, H);
  const result = env.result ?? null;

  // 1. A message list to send as it is.
  let fixedList: TextMessage[] | null = null;
  if (request.executedTextMessages) {
    fixedList = request.executedTextMessages.map((m) => ({ ...m }));
    for (const m of request.appendMessages ?? []) {
      if (!fixedList.some((x) => x.text === m.text)) fixedList.push({ ...m });
    }
  }

  // 2.
  const temperature = chooseTemperature(request, M);
  const reasoningEffort = chooseReasoningEffort(request, M);

  // 3. A construction reused unchanged.
  if (request.forceInput) {
    const f = request.forceInput;
    if (result) {
      if (f.promptResultInput !== undefined) result.input = f.promptResultInput;
      if (f.promptResultAppendMessages !== undefined) result.appendMessages = f.promptResultAppendMessages;
    }
    // the prompt's agents still speak after the reused messages
    const said = (request.agentMessages ?? []).map((m) => ({ ...m }));
    const textMessages = request.agentMessagesOnly ? said : [...f.textMessages.map((m) => ({ ...m })), ...said];
    return { ...f, textMessages, temperature, model: M, reasoningEffort };
  }

  // 4. Sampling.
  const maxTokens = O.overrideMaxTokens ? O.maxTokens : M.defaultMaxTokens;
  const topP = takesTemperature(M) ? (O.overrideTopP ? O.topP : M.defaultTopP) : undefined;
  const frequencyPenalty = O.overrideFrequencyPenalty ? O.frequencyPenalty : M.defaultFrequencyPenalty;
  const presencePenalty = O.overridePresencePenalty ? O.presencePenalty : M.defaultPresencePenalty;

  // 5. Raw-prompt format.
  const own = P.overridePromptFormat === true;
  const format = {
    systemPrefix: (own ? P.systemPromptPrefix : M.defaultSystemPromptPrefix) ?? '',
    systemSuffix: (own ? P.systemPromptSuffix : M.defaultSystemPromptSuffix) ?? '',
    userPrefix: (own ? P.userPromptPrefix : M.defaultUserPromptPrefix) ?? '',
    userSuffix: (own ? P.userPromptSuffix : M.defaultUserPromptSuffix) ?? '',
    assistantPrefix: (own ? P.assistantPromptPrefix : M.defaultAssistantPromptPrefix) ?? '',
    assistantSuffix: (own ? P.assistantPromptSuffix : M.defaultAssistantPromptSuffix) ?? '',
  };

  // 6. Templates.
  let system = prompt(request.systemPrompt ?? (P.overrideSystemPrompt ? P.systemPrompt : M.defaultSystemPrompt) ?? '');
  let user = prompt(request.userPrompt ?? P.userPrompt ?? '');
  const extended = P.hasExtendedChatMessages === true;
  let assistant = extended ? prompt(P.assistantPrompt ?? '') : null;
  let user2 = extended ? prompt(P.userPrompt2 ?? '') : null;

  // 7. Input.
  let history: TextMessage[] | null = null;
  let inputText = '';
  let resultInput = '';
  if (Array.isArray(request.text)) {
    history = request.text.map((m) => ({ ...m, text: m.text ? mentions(m.text) : m.text }));
    resultInput = request.text.length ? (request.text[request.text.length - 1].text ?? '') : '';
  } else {
    inputText = request.text ?? '';
    if (inputText.includes(REPLACE_USER_PROMPT_MARKER)) user = inputText.split(REPLACE_USER_PROMPT_MARKER).join('');
    resultInput = inputText;
  }

  const contextTemplates = { user, system };
  const templatesBefore = [system, user, assistant ?? '', user2 ?? ''];

  // 8.-17. Every placeholder, each replaced once by its value.
  const values = new PlaceholderValues();
  // answers of earlier runs of a chain, inserted in the same pass and never scanned again
  for (const o of request.runOutputs ?? []) values.define('output.' + o.name, () => o.text);
  const selectedText = () => (editor && editor.hasSelection() ? (editor.selectedText() ?? '') : '');
  const before = () => (editor ? editor.markdownBefore() : '');
  const after = () => (editor ? editor.markdownAfter() : '');
  values
    .define('textOrSelection', () => inputText)
    .define('chat', () => inputText)
    .define('selection', () => inputText || selectedText())
    .define('textBefore', () => X(before()))
    .define('text2000Before', () => tools.takeTextTail(X(before()), 2000))
    .define('text1000Before', () => tools.takeTextTail(X(before()), 1000))
    .define('text500Before', () => tools.takeTextTail(X(before()), 500))
    .define('textAfter', () => X(after()))
    .define('text2000After', () => tools.takeTextHead(X(after()), 2000))
    .define('text1000After', () => tools.takeTextHead(X(after()), 1000))
    .define('text500After', () => tools.takeTextHead(X(after()), 500))
    .define('text', () => (editor ? X(editor.documentMarkdown()) : ''))
    .define('nodeBefore', () => (editor ? X(editor.nodeBefore()) : ''))
    .define('nodeAfter', () => (editor ? X(editor.nodeAfter()) : ''))
    .define('nodeParent', () => (editor ? X(editor.nodeParent()) : ''))
    .define('currentFileMetadata', () => currentFileMetadata(project));

  // 12. Parameters.
  if (P.hasParameters && request.parametersValue) {
    for (const param of P.parameters ?? []) {
      const entry = request.parametersValue.find((e) => e.name === param.name);
      if (!entry) continue;
      values.define(param.name, () => {
        const v = X(parameterText(entry.value));
        if (!v) return '';
        return mentions((entry.prefixWith ?? param.prefixWith ?? '') + v + (entry.suffixWith ?? param.suffixWith ?? ''));
      });
    }
  }

  // 13. Project variables.
  let missingVariable = null;
  for (const v of project.variables) {
    if (isEmptyValue(v.value) && !missingVariable && templatesBefore.some((t) => t.includes('$' + v.title))) {
      missingVariable = v;
    }
    values.define(v.title, () => variableText(v, project.variables));
  }

  // 16., 17.
  values.define('input', () => buildInputBlock(request.userInputs, inputText, env, X) || inputText);
  values.define('context', () =>
    buildContextBlock(request.contextTypes, { project, editor, input: inputText, tools, rawHtml: H }, contextTemplates),
  );

  const forTemplates = { textAround: editor ? (a: number, b: number) => editor.textAround(a, b) : undefined };
  const fill = (t: string) => mentions(substitutePlaceholders(t, values, forTemplates));

  // Raw formats take the page placeholders but not the run's own texts.
  const formatValues = new PlaceholderValues();
  for (const name of ['textBefore', 'text2000Before', 'text1000Before', 'text500Before', 'textAfter', 'text2000After',
    'text1000After', 'text500After', 'text', 'nodeBefore', 'nodeAfter', 'nodeParent', 'currentFileMetadata', 'input', 'context']) {
    formatValues.define(name, () => values.value(name));
  }
  const fmt = Object.fromEntries(
    Object.entries(format).map(([k, v]) => [k, substitutePlaceholders(v, formatValues)]),
  ) as typeof format;

  system = fill(system);
  user = fill(user);
  if (assistant !== null) assistant = fill(assistant);
  if (user2 !== null) user2 = fill(user2);
  // Replies, follow-ups and agent turns hold what the model or the writer said: sent as they are.
  const agentMessages = (request.agentMessages ?? []).map((m) => ({ ...m }));
  const appendMessages = (request.appendMessages ?? []).map((m) => ({ ...m }));

  // 15.
  if (!resultInput) resultInput = user;

  // 18. Messages.
  let list: TextMessage[] = history ? history.map((m) => ({ ...m })) : [];
  list.unshift({ type: 'system', text: system });
  if (!history || history.length === 0 || history[0].type !== 'user') {
    list.splice(1, 0, { type: 'user', text: user });
  }
  if (assistant !== null) list.splice(2, 0, { type: 'assistant', text: assistant });
  if (user2 !== null) list.splice(3, 0, { type: 'user', text: user2 });
  list.push(...appendMessages);
  if (result) {
    result.input = resultInput;
    result.appendMessages = appendMessages;
  }

  // 19.
  if (fixedList) list = fixedList;
  if (request.agentMessagesOnly) list = agentMessages;
  else list.push(...agentMessages);

  // 20.
  const textMessages = list.map((m) => ({ ...m, text: m.text ? collapseBlankLineRuns(m.text) : ' ' }));

  return {
    ...fmt,
    textMessages,
    systemPrompt: system,
    userPrompt: user,
    temperature,
    maxTokens,
    topP,
    minP: M.defaultMinP,
    topK: M.defaultTopK,
    repeatPenalty: M.defaultRepeatPenalty,
    frequencyPenalty,
    presencePenalty,
    missingVariable,
    promptResultInput: resultInput,
    promptResultAppendMessages: appendMessages,
    model: M,
    jsonMode: false,
    tools: request.tools ?? undefined,
    reasoningEffort,
  };
}

function buildInputBlock(
  inputs: ContextItem[] | null | undefined,
  inputText: string,
  env: ConstructionEnv,
  X: (t: string) => string,
): string {
  if (!inputs || inputs.length === 0) return '';
  const { editor, project } = env;
  const many = inputs.length > 1;
  const name = project.selectedFile ? project.fileName(project.selectedFile) : '';
  let block = '';
  for (const item of inputs) {
    if (item.id === 'Current File') {
      const t = editor ? X(editor.documentMarkdown()) : '';
      block += (many ? '## File ' + name + ' Text: \n' : '') + t + (many ? '\n\n' : '');
    } else if (item.id === 'Selected Text') {
      const sel = editor && editor.hasSelection() ? editor.selectedText() : null;
      const t = sel || inputText;
      block += (many ? '## Selected Text inside File ' + name + ':  \n' : '') + t + (many ? '\n\n' : '');
    }
  }
  return block;
}

/** The warning for a template that uses an empty project variable; the run goes on. */
export function missingVariableNotice(constructed: ConstructedPrompt) {
  if (!constructed.missingVariable) return null;
  return {
    message: 'Variable $' + constructed.missingVariable.title + ' is not set. The prompt output might not be ideal.',
    type: 'warning' as const,
    position: 'bottom-right' as const,
    closeBtn: true,
  };
}
