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
  return null;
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
