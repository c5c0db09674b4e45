// What the context selectors offer and how a choice changes the chosen list.
import type { ContextItem } from '../../lib/prompt/records';
import {
  builtInContextItems,
  contextCurrentAndChildrenFileSummary,
  contextCurrentAndChildrenFiles,
  contextCurrentFile,
  contextCurrentFileSummary,
  contextPreviousText,
  contextSelectedText,
} from '../../lib/prompt/context';

export const PREVIOUS_TEXT_LENGTHS = [3000, 2000, 1000, 500] as const;

/** What the page and the editor offer at the moment, for availability and warnings. */
export interface ContextEnvironment {
  pageSelected: boolean;
  pageHasText: boolean;
  pageHasSynopsis: boolean;
  hasEditor: boolean;
  hasSelection: boolean;
  hasTextBeforeSelection: boolean;
}

export interface ContextTypeChoice {
  label: string;
  color?: string;
}

export interface PageChoice {
  id: string;
  title: string;
}

// The length of "Previous Text" chosen last, kept until the application reloads.
let previousTextLength: number = contextPreviousText.parameters as number;
let choseLength = false;

export function lastPreviousTextLength(): number {
  return previousTextLength;
}

export function previousTextItem(length: number = previousTextLength): ContextItem {
  return {
    ...contextPreviousText,
    parameters: length,
    label: choseLength ? 'Previous ' + length + ' characters' : contextPreviousText.label,
    description: length + ' characters preceding your selected text',
  };
}

/** Remembers a chosen length, so a later plain click on the chip uses it again. */
export function rememberPreviousTextLength(length: number): void {
  previousTextLength = length;
  choseLength = true;
}

/** For tests: back to the state of a fresh start. */
export function forgetPreviousTextLength(): void {
  previousTextLength = contextPreviousText.parameters as number;
  choseLength = false;
}

export const fullSelectorBasics = {
  currentFile: contextCurrentFile,
  currentFileSummary: contextCurrentFileSummary,
  currentAndChildren: contextCurrentAndChildrenFiles,
  currentAndChildrenSummary: contextCurrentAndChildrenFileSummary,
  selectedText: contextSelectedText,
};

export function contextTypeSummaryItem(type: ContextTypeChoice): ContextItem {
  return {
    id: 'Context Type Summary ' + type.label,
    contextType: 'Context Type Summary',
    parameters: type.label,
    label: type.label + ' summaries',
    color: type.color || 'deep-purple',
    description: 'Summaries from all pages with Context Type ' + type.label,
    order: 1000,
  };
}

export function contextTypeTextItem(type: ContextTypeChoice): ContextItem {
  return {
    id: 'Context Type ' + type.label,
    contextType: 'Context Type',
    parameters: type.label,
    label: type.label + ' (texts)',
    color: type.color || 'purple',
    description: 'Content from all pages with Context Type ' + type.label,
    order: 1000,
  };
}

export function variableItem(title: string): ContextItem {
  return {
    id: 'Variable ' + title,
    contextType: 'Variable',
    parameters: title,
    label: title,
    color: 'brown',
    description: 'Content from variable ' + title,
    order: 500,
  };
}

export type PageContextKind = 'File' | 'File Summary' | 'File and Children' | 'File and Children Summary';

/** The four ways of including one page; ids carry the page id, so pages of the same title stay apart. */
export function pageContextItems(page: PageChoice): { button: string; item: ContextItem }[] {
  const t = page.title;
  const make = (kind: PageContextKind, description: string): ContextItem => ({
    id: kind + ' ' + page.id,
    contextType: kind,
    parameters: page.id,
    label: kind + ' ' + t,
    color: 'blue',
    description,
    order: 900,
  });
  return [
    { button: 'All text of ' + t, item: make('File', 'All text from file ' + t) },
    { button: 'Summary of ' + t, item: make('File Summary', 'Summary of file ' + t) },
    {
      button: 'All text of ' + t + ' and its text of its children',
      item: make('File and Children', 'File ' + t + ' and its children '),
    },
    {
      button: 'Summary of ' + t + ' and summaries of its children',
      item: make('File and Children Summary', 'Summaries of the file ' + t + ' and its children '),
    },
  ];
}

const PAGE_KINDS = new Set<string>(['File', 'File Summary', 'File and Children', 'File and Children Summary']);

/** Whether the page is already in the context in any of its four kinds. */
export function pageInContext(list: readonly ContextItem[], pageId: string): boolean {
  return list.some((c) => PAGE_KINDS.has(c.contextType) && c.parameters === pageId);
}

export function isAvailable(item: ContextItem, env: ContextEnvironment): boolean {
  switch (item.id) {
    case 'Current File':
      return env.pageSelected && env.pageHasText;
    case 'Current File Summary':
      return env.pageHasSynopsis;
    case 'Selected Text':
      return env.hasSelection;
    case 'Previous Text':
      return env.hasEditor && env.pageHasText && env.hasSelection && env.hasTextBeforeSelection;
    default:
      return true;
  }
}

/** Whether the prompt of the run keeps the item out of its context. */
export function excludedByPrompt(
  item: ContextItem,
  prompt: { overrideContexts?: boolean; excludedContextTypes?: unknown[] } | null | undefined,
): boolean {
  if (!prompt?.overrideContexts) return false;
  return (prompt.excludedContextTypes ?? []).some(
    (x) => (typeof x === 'string' ? x : (x as { value?: string } | null)?.value) === item.id,
  );
}

/** The warning of a chosen item that cannot deliver now, in the full selector. */
export function contextWarning(item: ContextItem, env: ContextEnvironment): string | null {
  switch (item.id) {
    case 'Selected Text':
      return env.hasSelection ? null : 'No text was selected.';
    case 'Current File':
      return env.pageHasText ? null : 'Current file has no text.';
    case 'Current File Summary':
      return env.pageHasSynopsis ? null : 'Current file has no synopsis. Write it first.';
    case 'Previous Text':
      if (!env.hasEditor) return 'No file selected.';
      if (!env.pageHasText) return 'Current file has no text.';
      if (!env.hasSelection) return 'No text was selected.';
      if (!env.hasTextBeforeSelection) return 'There is no text before your selection.';
      return null;
    default:
      return null;
  }
}

const dropsOnAdd: Record<string, string[]> = {
  'Selected Text': ['Current File', 'Current & Children File Summary'],
  'Current File': ['Selected Text'],
  'Current & Children File Summary': ['Selected Text'],
};

/** A click on an offered chip: a chosen item goes, any other comes (after the items it excludes go). */
export function toggleContextItem(list: readonly ContextItem[], item: ContextItem): ContextItem[] {
  if (list.some((c) => c.id === item.id)) return list.filter((c) => c.id !== item.id);
  return addContextItem(list, item);
}

export function addContextItem(list: readonly ContextItem[], item: ContextItem): ContextItem[] {
  const drop = dropsOnAdd[item.id] ?? [];
  return [...list.filter((c) => !drop.includes(c.id) && c.id !== item.id), { ...item }];
}

/** A length from the "Previous Text" menu: removes a chosen Previous Text, else adds it with that length. */
export function choosePreviousTextLength(list: readonly ContextItem[], length: number): ContextItem[] {
  if (list.some((c) => c.id === 'Previous Text')) return list.filter((c) => c.id !== 'Previous Text');
  rememberPreviousTextLength(length);
  return addContextItem(list, previousTextItem(length));
}

/** Loading a saved context adds its items one by one by the rules of a click. */
export function loadSavedContextItems(saved: readonly ContextItem[]): ContextItem[] {
  let list: ContextItem[] = [];
  for (const item of saved) list = addContextItem(list, item);
  return list;
}

// --- the simple selector ---------------------------------------------------

export type SimpleContextId = string | { value: string };

export const simpleBasics: readonly ContextItem[] = [
  contextCurrentFile,
  contextSelectedText,
  contextPreviousText,
  contextCurrentFileSummary,
  contextCurrentAndChildrenFileSummary,
];

export const idText = (entry: SimpleContextId): string => (typeof entry === 'string' ? entry : String(entry?.value ?? ''));

/** An id shown as a chip; ids that name nothing known still show, by their own text. */
export function resolveSimpleContextId(id: string, contextTypes: readonly ContextTypeChoice[]): ContextItem {
  if (id.startsWith('Variable ')) {
    const title = id.slice('Variable '.length);
    return { ...variableItem(title), id, label: 'Variable: ' + title };
  }
  if (id.startsWith('Context Type Summary ')) {
    const label = id.slice('Context Type Summary '.length);
    return {
      id,
      contextType: 'Context Type Summary',
      parameters: label,
      label: label + ' (summaries)',
      color: contextTypes.find((t) => t.label === label)?.color || 'deep-purple',
      description: 'Summaries from all pages with context type ' + label,
      order: 1000,
    };
  }
  if (id.startsWith('Context Type ')) {
    const label = id.slice('Context Type '.length);
    return {
      id,
      contextType: 'Context Type',
      parameters: label,
      label: label + ' (full text)',
      color: contextTypes.find((t) => t.label === label)?.color || 'purple',
      description: 'Full content from all pages with context type ' + label,
      order: 1000,
    };
  }
  if (id.startsWith('Previous Text ')) {
    const n = parseInt(id.slice('Previous Text '.length), 10);
    return {
      id,
      contextType: 'Previous Characters',
      parameters: n,
      label: 'Previous ' + n + ' characters',
      color: contextPreviousText.color,
      description: n + ' characters preceding your selected text',
      order: 9000,
    };
  }
  const known = [...builtInContextItems, contextCurrentAndChildrenFileSummary].find((b) => b.id === id);
  if (known) return { ...known };
  return { id, contextType: 'Unknown', parameters: {}, label: id, color: 'grey', description: 'Unknown context type', order: 0 };
}

const hasPreviousText = (ids: readonly string[]) => ids.some((x) => x.startsWith('Previous Text '));

/** Whether an offered item of the simple selector is chosen in the list. */
export function simpleChosen(ids: readonly SimpleContextId[], id: string): boolean {
  const texts = ids.map(idText);
  return id === 'Previous Text' ? hasPreviousText(texts) : texts.includes(id);
}

/** A click on an offered chip of the simple selector; always a new list, never a duplicate. */
export function toggleSimpleContextId(ids: readonly SimpleContextId[], id: string): SimpleContextId[] {
  const texts = ids.map(idText);
  if (texts.includes(id)) return ids.filter((x) => idText(x) !== id);
  return [...ids, id];
}

/** A Previous Text length in the simple selector: removes the present one, else adds this one. */
export function chooseSimplePreviousText(ids: readonly SimpleContextId[], length: number): SimpleContextId[] {
  if (hasPreviousText(ids.map(idText))) return ids.filter((x) => !idText(x).startsWith('Previous Text '));
  rememberPreviousTextLength(length);
  return [...ids, 'Previous Text ' + length];
}

/** The warnings of the simple selector, which hold for a saved choice as well as for now. */
export function simpleContextWarning(item: ContextItem, env: ContextEnvironment): string | null {
  if (item.contextType === 'Context Type') return 'May be very large - includes full documents.';
  if (item.contextType === 'Context Type Summary') return 'May include many file summaries.';
  switch (item.id) {
    case 'Selected Text':
      return env.hasSelection ? null : 'No text selected.';
    case 'Current File':
      return env.pageHasText ? null : 'Current file has no text.';
    case 'Current File Summary':
      return env.pageHasSynopsis ? null : 'Current file has no synopsis.';
  }
  if (item.id === 'Previous Text' || item.contextType === 'Previous Characters') {
    if (!env.hasEditor) return 'No file selected.';
    if (!env.pageHasText) return 'Current file has no text.';
    if (!env.hasSelection) return 'No text was selected.';
    if (!env.hasTextBeforeSelection) return 'No text before selection.';
  }
  return null;
}

/** A caution about size is orange; an item that cannot deliver now is red. */
export function simpleWarningColor(item: ContextItem): string {
  return item.contextType === 'Context Type' || item.contextType === 'Context Type Summary' ? 'orange-3' : 'red-3';
}

// --- chip colours ----------------------------------------------------------

export interface ChipLook {
  color: string;
  textColor: string;
  icon?: string;
  clickable: boolean;
}

export function offeredChipLook(item: ContextItem, chosen: boolean, available: boolean, dark: boolean): ChipLook {
  const c = item.color ?? 'grey';
  if (!available) return { color: dark ? 'grey-9' : c + '-1', textColor: dark ? 'grey-10' : 'grey-4', clickable: false };
  return {
    color: dark ? (chosen ? c + '-10' : 'grey-8') : c + (chosen ? '-4' : '-1'),
    textColor: dark ? c + '-4' : 'black',
    icon: chosen ? 'mdi-check' : 'mdi-plus',
    clickable: true,
  };
}

export function chosenChipLook(item: ContextItem, dark: boolean): { color: string; textColor: string } {
  const c = item.color ?? 'grey';
  return dark ? { color: c + '-10', textColor: c + '-4' } : { color: c + '-3', textColor: 'black' };
}

export function simpleChipLook(item: ContextItem, chosen: boolean, available: boolean): ChipLook {
  if (!available) return { color: 'grey-3', textColor: 'grey-4', icon: 'block', clickable: false };
  const c = item.color ?? 'grey';
  return { color: c + (chosen ? '-4' : '-1'), textColor: 'black', icon: chosen ? 'check' : 'add', clickable: true };
}
