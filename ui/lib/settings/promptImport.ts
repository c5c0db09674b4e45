// Checks prompts pasted or loaded as JSON before any of them reaches the store.
// A file with a single bad record imports nothing, so a writer never ends up with half a pack.
import type { PromptDefinition } from '../types';

export const MAX_PROMPT_TITLE_LENGTH = 200;
export const MAX_PROMPT_TEXT_LENGTH = 100_000;
export const MAX_PROMPTS_PER_IMPORT = 1000;

const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

const SHORT_TEXT_KEYS = ['id', 'modelId', 'title', 'color', 'icon', 'category', 'folder', 'promptType', 'promptStyle', 'reasoningEffort'];
const LONG_TEXT_KEYS = [
  'description', 'guide', 'systemPrompt', 'userPrompt', 'userPrompt2', 'assistantPrompt', 'resultsSeparator', 'promptFormat',
  'systemPromptPrefix', 'systemPromptSuffix', 'userPromptPrefix', 'userPromptSuffix', 'assistantPromptPrefix',
  'assistantPromptSuffix', 'overridePromptTimes',
];
const FLAG_KEYS = [
  'enabled', 'overridePromptFormat', 'overrideSystemPrompt', 'inline', 'hasParameters', 'hasResultsSeparator',
  'enablePromptRuns', 'hasExtendedChatMessages', 'overrideContexts', 'canBeUsedByAgent',
];
const LIST_KEYS = ['parameters', 'runs', 'agents', 'actions', 'defaultContextTypes', 'excludedContextTypes', 'agentDefaultContextTypes'];
const OBJECT_KEYS = ['settings', 'info'];

export interface RefusedPrompt {
  /** Position in the file, counted from 1. */
  position: number;
  title: string;
  reason: string;
}

export interface PromptImportCheck {
  prompts: PromptDefinition[];
  refused: RefusedPrompt[];
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** The first forbidden key anywhere inside the value, as a dotted path. */
function forbiddenKeyPath(value: unknown, path: string, depth = 0): string | null {
  if (depth > 32) return path || '(top)';
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const found = forbiddenKeyPath(value[i], `${path}[${i}]`, depth + 1);
      if (found) return found;
    }
    return null;
  }
  if (value === null || typeof value !== 'object') return null;
  for (const key of Object.keys(value)) {
    const at = path ? `${path}.${key}` : key;
    if (FORBIDDEN_KEYS.has(key)) return at;
    const found = forbiddenKeyPath((value as Record<string, unknown>)[key], at, depth + 1);
    if (found) return found;
  }
  return null;
}

// What a field of a nested record may hold; absent and null are always allowed.
type FieldKind = 'text' | 'flag' | 'number' | 'textList' | 'choiceList' | 'shortcut';
type Fields = Record<string, FieldKind>;

const RUN_FIELDS: Fields = {
  name: 'text', changeModel: 'flag', changeModelValue: 'text', changeTemperature: 'flag',
  changeTemperatureValue: 'number', changePrompts: 'flag', systemPrompt: 'text', userPrompt: 'text',
};
// "Select (advanced)" values are {label, value} entries, plain selects hold texts
const PARAMETER_FIELDS: Fields = {
  name: 'text', type: 'text', values: 'choiceList', hint: 'text', default: 'text', required: 'flag',
  prefixWith: 'text', suffixWith: 'text',
};
const ACTION_FIELDS: Fields = { title: 'text', type: 'text', typeParameter: 'text' };
const AGENT_FIELDS: Fields = { id: 'text', agentId: 'text' };
const INFO_FIELDS: Fields = { tags: 'textList' };
const LANGUAGE_FIELDS: Fields = { label: 'text', code: 'text' };
const SETTINGS_FIELDS: Fields = {
  overrideTemperature: 'flag', temperature: 'number', overrideTopP: 'flag', topP: 'number',
  overrideMaxTokens: 'flag', maxTokens: 'number', overridePresencePenalty: 'flag', presencePenalty: 'number',
  overrideFrequencyPenalty: 'flag', frequencyPenalty: 'number', expandPrompts: 'flag', hiddenInPromptSelector: 'flag',
  pinnedGlobally: 'flag', keyboardShortcut: 'shortcut', brainstorm_expandPromptMessage: 'text',
  brainstorm_similarIdeasMessage: 'text', brainstorm_subIdeasMessage: 'text', brainstorm_replyMessage: 'text',
};
// lists of records, each record with its own fields
const RECORD_LISTS: Record<string, Fields> = { runs: RUN_FIELDS, parameters: PARAMETER_FIELDS, actions: ACTION_FIELDS, agents: AGENT_FIELDS };
const RECORDS: Record<string, Fields> = { settings: SETTINGS_FIELDS, info: INFO_FIELDS, sourceLanguage: LANGUAGE_FIELDS, targetLanguage: LANGUAGE_FIELDS };
// context ids: a built-in name, or an entry whose `value` is one
const CONTEXT_LISTS = ['defaultContextTypes', 'excludedContextTypes', 'agentDefaultContextTypes'];

const isText = (v: unknown) => typeof v === 'string';
const isChoice = (v: unknown) => isText(v) || (isRecord(v) && isText(v.value) && (v.label === undefined || isText(v.label)));

function fieldProblem(kind: FieldKind, value: unknown, at: string): string | null {
  switch (kind) {
    case 'text':
      if (!isText(value)) return `"${at}" is not text`;
      if ((value as string).length > MAX_PROMPT_TEXT_LENGTH) return `"${at}" is longer than ${MAX_PROMPT_TEXT_LENGTH} characters`;
      return null;
    case 'flag':
      return typeof value === 'boolean' ? null : `"${at}" is not true or false`;
    case 'number':
      return typeof value === 'number' && Number.isFinite(value) ? null : `"${at}" is not a number`;
    case 'shortcut':
      return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 9 ? null : `"${at}" is not a digit from 0 to 9`;
    case 'textList':
    case 'choiceList': {
      if (!Array.isArray(value)) return `"${at}" is not a list`;
      const fits = kind === 'textList' ? isText : isChoice;
      const bad = value.findIndex((v) => !fits(v));
      return bad < 0 ? null : `"${at}[${bad}]" is not ${kind === 'textList' ? 'text' : 'a choice'}`;
    }
  }
}

function nestedRecordProblem(value: unknown, fields: Fields, at: string): string | null {
  if (!isRecord(value)) return `"${at}" is not an object`;
  for (const [key, kind] of Object.entries(fields)) {
    const v = value[key];
    if (v === undefined || v === null) continue;
    const problem = fieldProblem(kind, v, `${at}.${key}`);
    if (problem) return problem;
  }
  return null;
}

/** Why the record cannot be imported, or null when it can. */
export function promptRecordProblem(record: unknown): string | null {
  if (!isRecord(record)) return 'not a prompt record';
  const forbidden = forbiddenKeyPath(record, '');
  if (forbidden) return `forbidden key "${forbidden}"`;
  if (typeof record.title !== 'string' || record.title.trim() === '') return 'missing title';
  if (typeof record.id !== 'string' || record.id === '') return 'missing id';
  for (const key of [...SHORT_TEXT_KEYS, ...LONG_TEXT_KEYS]) {
    const value = record[key];
    if (value === undefined || value === null) continue;
    if (typeof value !== 'string') return `"${key}" is not text`;
    const limit = SHORT_TEXT_KEYS.includes(key) ? MAX_PROMPT_TITLE_LENGTH : MAX_PROMPT_TEXT_LENGTH;
    if (value.length > limit) return `"${key}" is longer than ${limit} characters`;
  }
  for (const key of FLAG_KEYS) {
    if (record[key] !== undefined && record[key] !== null && typeof record[key] !== 'boolean') return `"${key}" is not true or false`;
  }
  for (const key of LIST_KEYS) {
    if (record[key] !== undefined && record[key] !== null && !Array.isArray(record[key])) return `"${key}" is not a list`;
  }
  for (const key of OBJECT_KEYS) {
    if (record[key] !== undefined && record[key] !== null && !isRecord(record[key])) return `"${key}" is not an object`;
  }
  if (record.tabId !== undefined && record.tabId !== null && typeof record.tabId !== 'number') return '"tabId" is not a number';
  for (const [key, fields] of Object.entries(RECORD_LISTS)) {
    const list = (record[key] ?? []) as unknown[];
    for (let i = 0; i < list.length; i++) {
      const problem = nestedRecordProblem(list[i], fields, `${key}[${i}]`);
      if (problem) return problem;
    }
  }
  for (const [key, fields] of Object.entries(RECORDS)) {
    if (record[key] === undefined || record[key] === null) continue;
    const problem = nestedRecordProblem(record[key], fields, key);
    if (problem) return problem;
  }
  for (const key of CONTEXT_LISTS) {
    const list = (record[key] ?? []) as unknown[];
    const bad = list.findIndex((v) => !isChoice(v));
    if (bad >= 0) return `"${key}[${bad}]" is not a context`;
  }
  return null;
}

/** The titles and ids that a file holds more than once: the merge would keep only one of each. */
function duplicateProblems(records: Record<string, unknown>[]): RefusedPrompt[] {
  const refused: RefusedPrompt[] = [];
  const seenTitles = new Map<string, number>();
  const seenIds = new Map<string, number>();
  records.forEach((record, i) => {
    const title = String(record.title);
    const id = String(record.id);
    const sameTitle = seenTitles.get(title);
    const sameId = seenIds.get(id);
    if (sameTitle !== undefined) refused.push({ position: i + 1, title, reason: `prompt ${sameTitle} has the same title` });
    else if (sameId !== undefined) refused.push({ position: i + 1, title, reason: `prompt ${sameId} has the same id "${id}"` });
    if (sameTitle === undefined) seenTitles.set(title, i + 1);
    if (sameId === undefined) seenIds.set(id, i + 1);
  });
  return refused;
}

/**
 * Checks parsed JSON (one prompt or a list of them). Either every record passes and all
 * are answered as copies, or the refused ones are listed and no prompt is answered.
 */
export function checkPromptImport(data: unknown): PromptImportCheck {
  const records = Array.isArray(data) ? data : [data];
  if (records.length === 0) return { prompts: [], refused: [{ position: 0, title: '', reason: 'no prompts in the file' }] };
  if (records.length > MAX_PROMPTS_PER_IMPORT) {
    return { prompts: [], refused: [{ position: 0, title: '', reason: `more than ${MAX_PROMPTS_PER_IMPORT} prompts` }] };
  }
  const refused: RefusedPrompt[] = [];
  records.forEach((record, i) => {
    const reason = promptRecordProblem(record);
    if (reason) {
      const title = isRecord(record) && typeof record.title === 'string' ? record.title.slice(0, MAX_PROMPT_TITLE_LENGTH) : '';
      refused.push({ position: i + 1, title, reason });
    }
  });
  if (refused.length === 0) refused.push(...duplicateProblems(records as Record<string, unknown>[]));
  if (refused.length > 0) return { prompts: [], refused };
  return { prompts: records.map((r) => JSON.parse(JSON.stringify(r)) as PromptDefinition), refused };
}

/** Parses the text first; text that is not JSON is refused as a whole. */
export function checkPromptImportText(text: string): PromptImportCheck {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return { prompts: [], refused: [{ position: 0, title: '', reason: 'the text is not JSON' }] };
  }
  return checkPromptImport(data);
}

/** One line per refused record, for the writer. */
export function describeRefused(refused: RefusedPrompt[]): string {
  return refused
    .map((r) => (r.position === 0 ? r.reason : `Prompt ${r.position}${r.title ? ` "${r.title}"` : ''}: ${r.reason}`))
    .join('\n');
}
