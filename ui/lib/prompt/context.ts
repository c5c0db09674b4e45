import type { ContextItem } from './records';
import type { TextTools } from './textTools';
import { descendants, type EditorTexts, type PageInfo, type ProjectTexts } from './sources';

const builtIn = (
  id: string,
  label: string,
  color: string,
  description: string,
  parameters: unknown,
  order: number,
): ContextItem => ({ id, contextType: id, label, color, description, parameters, order });

export const contextCurrentFile = builtIn('Current File', 'Current File', 'yellow', 'All text from the current file', {}, 10000);
export const contextCurrentAndChildrenFiles = builtIn(
  'Current & Children Files',
  'Current & Children Files',
  'orange',
  'All text from the current file and its children.',
  {},
  10000,
);
export const contextSelectedText = builtIn('Selected Text', 'Selected Text', 'green', 'Selected text in the current file', {}, 20000);
export const contextPreviousText = builtIn(
  'Previous Text',
  'Previous Text',
  'cyan',
  '2000 characters preceding your selected text',
  2000,
  9000,
);
export const contextCurrentFileSummary = builtIn(
  'Current File Summary',
  'Current File (summary)',
  'lime',
  'Summary of the current file',
  {},
  10000,
);
export const contextCurrentAndChildrenFileSummary = builtIn(
  'Current & Children File Summary',
  'Current & Children File (summaries)',
  'orange',
  'Summaries of the current file and its children',
  {},
  10000,
);

export const builtInContextItems: readonly ContextItem[] = [
  contextCurrentFile,
  contextSelectedText,
  contextPreviousText,
  contextCurrentFileSummary,
];

export const inputCurrentFile: ContextItem = { ...contextCurrentFile };
export const inputSelectedText: ContextItem = { ...contextSelectedText };

export function createDynamicContextItem(name: string, value: string): ContextItem {
  return {
    id: 'Context_' + name,
    contextType: 'Dynamic',
    parameters: {},
    label: name,
    color: 'blue',
    description: 'Dynamic Context',
    order: 1000,
    value,
  };
}

export type ContextId = string | { value: string };

/** Turns saved context ids back into items; ids that name nothing are dropped. */
export function resolveContextIds(
  ids: ContextId[] | null | undefined,
  project: Pick<ProjectTexts, 'variables' | 'contextTypes'>,
): ContextItem[] {
  const out: ContextItem[] = [];
  for (const entry of ids ?? []) {
    const text = typeof entry === 'string' ? entry : entry?.value;
    if (typeof text !== 'string') continue;
    if (text.startsWith('Variable ')) {
      const title = text.slice('Variable '.length);
      const v = project.variables.find((x) => x.title === title);
      if (v && v.value) {
        out.push({
          id: text,
          label: 'Variable: ' + title,
          contextType: 'Variable',
          parameters: title,
          color: 'brown',
          description: 'Content from variable ' + title,
          order: 500,
        });
      }
    } else if (text.startsWith('Context Type Summary ')) {
      const label = text.slice('Context Type Summary '.length);
      const t = project.contextTypes.find((x) => x.label === label);
      if (t) {
        out.push({
          id: text,
          label: label + ' summaries',
          contextType: 'Context Type Summary',
          parameters: label,
          color: t.color || 'deep-purple',
          description: 'Summaries from all pages with context type ' + label,
          order: 1000,
        });
      }
    } else if (text.startsWith('Context Type ')) {
      const label = text.slice('Context Type '.length);
      const t = project.contextTypes.find((x) => x.label === label);
      if (t) {
        out.push({
          id: text,
          label: label + ' (full text)',
          contextType: 'Context Type',
          parameters: label,
          color: t.color || 'purple',
          description: 'Full content from all pages with context type ' + label,
          order: 1000,
        });
      }
    } else if (text.startsWith('Previous Text ')) {
      const n = parseInt(text.slice('Previous Text '.length), 10);
      if (Number.isFinite(n)) {
        out.push({
          ...contextPreviousText,
          parameters: n,
          description: n + ' characters preceding your selected text',
          label: 'Previous ' + n + ' characters',
        });
      }
    } else {
      const found = [...builtInContextItems, contextCurrentAndChildrenFileSummary].find((x) => x.id === text);
      if (found) out.push({ ...found });
    }
  }
  return out;
}

export function sortByOrder<T extends { order?: number }>(list: T[]): T[];
export function sortByOrder(list: unknown): unknown[];
export function sortByOrder<T extends { order?: number }>(list: T[] | unknown): T[] {
  if (!Array.isArray(list)) return [];
  return (list as T[]).sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
}

export interface ContextRunTexts {
  project: ProjectTexts;
  editor: EditorTexts | null;
  /** The run's input text (the selection or the caller's text). */
  input: string;
  tools: TextTools;
  rawHtml: boolean;
}

/** The text of the context items, before it is wrapped for its place in the templates. */
export function buildContextBody(items: ContextItem[], run: ContextRunTexts): string {
  const { project, editor, tools } = run;
  const P = (x: string | null | undefined) => (run.rawHtml ? (x ?? '') : tools.htmlToPlainText(x ?? ''));
  const page = project.selectedFile;
  const name = (p: PageInfo | null | undefined) => (p ? project.fileName(p) : '');
  const sorted = sortByOrder([...items]);
  const many = sorted.length > 1;
  const Z = editor ? editor.documentMarkdown() : '';
  const S = editor ? editor.markdownBefore() : '';
  const W = run.input ?? '';
  let B = '';
  const childTexts = (root: PageInfo) => {
    for (const c of descendants(root)) {
      const t = P(c.content);
      if (t) B += '### CHILD FILE ' + name(c) + ' TEXT: \n' + t + '\n\n';
    }
  };
  for (const item of sorted) {
    switch (item.id === 'Previous Text' ? 'Previous Text' : item.contextType) {
      case 'Current File':
      case 'Current & Children Files':
        if (Z) {
          if (many) B += '## CURRENT (user-selected) FILE (' + name(page) + ') TEXT: \n';
          B += P(Z) + '\n\n';
        }
        if (item.contextType === 'Current & Children Files' && page) childTexts(page);
        break;
      case 'Selected Text':
        if (W) {
          if (many) B += '## USER-SELECTED TEXT INSIDE CURRENTLY SELECTED FILE ' + name(page) + ': \n';
          B += P(W) + '\n\n';
        }
        break;
      case 'Dynamic':
        if (item.value) B += '## ' + item.label + ':\n' + P(item.value) + '\n\n';
        break;
      case 'Current File Summary':
      case 'Current & Children File Summary':
        if (page?.synopsis) B += '## CURRENT FILE (SUMMARY) ' + name(page) + ': ' + P(page.synopsis) + '\n\n';
        if (item.contextType === 'Current & Children File Summary' && page) {
          for (const c of descendants(page)) {
            if (c.synopsis) B += '### CHILD FILE (SUMMARY) (' + name(c) + '):\n' + P(c.synopsis) + '\n\n';
          }
        }
        break;
      case 'Previous Text':
        if (S) {
          const n = typeof item.parameters === 'number' ? item.parameters : parseInt(String(item.parameters), 10) || 2000;
          B += '## PREVIOUS TEXT (TO USER-SELECTED TEXT): \n' + P(tools.takeTextTail(S, n)) + '\n\n';
        }
        break;
      case 'Context Type': {
        const T = project.getContextText(String(item.parameters));
        if (T) B += '## CONTEXT "' + String(item.parameters) + '": \n' + T + '\n\n';
        break;
      }
      case 'File':
      case 'File and Children': {
        const f = project.getFile(String(item.parameters));
        if (!f) break;
        const t = P(f.content);
        if (t) B += '## FILE ' + name(f) + ' TEXT: \n' + t + '\n\n';
        if (item.contextType === 'File and Children') childTexts(f);
        break;
      }
      case 'File Summary':
      case 'File and Children Summary': {
        const f = project.getFile(String(item.parameters));
        if (!f) break;
        if (f.synopsis) B += '## FILE SUMMARY ' + name(f) + ':\n' + P(f.synopsis) + '\n\n';
        if (item.contextType === 'File and Children Summary') {
          for (const c of descendants(f)) {
            if (c.synopsis) B += '### CHILD FILE SUMMARY ' + name(c) + ':\n' + P(c.synopsis) + '\n\n-----\n\n';
          }
        }
        break;
      }
      case 'Context Type Summary': {
        const T = project.getContextSummary(String(item.parameters));
        if (T) B += '## CONTEXT "SUMMARIES"' + String(item.parameters) + ':\n' + T + '\n\n';
        break;
      }
      case 'Variable': {
        const v = project.variables.find((x) => x.title === item.parameters);
        if (v?.value) B += '## VARIABLE ' + v.title + ': ' + P(v.value) + '\n\n-----\n\n';
        break;
      }
      default:
        console.warn('Unknown context type:', item.contextType);
    }
  }
  return B;
}

/** The text that replaces "$context". */
export function buildContextBlock(
  items: ContextItem[] | null | undefined,
  run: ContextRunTexts,
  templates: { user: string; system: string },
): string {
  if (!items || items.length === 0) return '';
  const B = buildContextBody(items, run);
  if (templates.user.trim() === '$context' || templates.system.trim() === '$context') return B;
  return '\n# Context: \n' + (B.trim() ? B : 'No context provided') + ' \n\n';
}
