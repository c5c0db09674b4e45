// Texts the chat agent's tools answer the model with: page trees, page texts, prompt lists
// and context types. Page content is given as raw HTML, because edits replace exact HTML.
import type { ProjectFile } from '../types';

export interface PageTexts {
  /** "N words", or null for pages of two words or fewer. */
  wordCount(page: ProjectFile): string | null;
  /** The titles from the root page down to the page joined by "/". */
  path(page: ProjectFile): string;
}

const LAST = '\u2514\u2500\u2500 ';
const MIDDLE = '\u251C\u2500\u2500 ';
const BAR = '\u2502   ';
const GAP = '    ';
const MEMO = '\u{1F4DD} ';

const labelText = (label: unknown): string =>
  typeof label === 'string' ? label : ((label as { label?: string } | null)?.label ?? '');

const wordsOf = (text: string | null | undefined): number => {
  const t = (text ?? '').trim();
  return t === '' ? 0 : t.split(/\s+/).length;
};

const stateLabel = (page: ProjectFile): string => (page.state ? labelText(page.state) : '');

const blank = (text: string | null | undefined) => !text || text.trim() === '';

function detailsOf(page: ProjectFile, texts: PageTexts): string[] {
  const details: string[] = [];
  if (page.labels && page.labels.length > 0) details.push('Labels: ' + page.labels.map(labelText).join(', '));
  if (page.settings?.contextType?.label) details.push(`Context: '${page.settings.contextType.label}'`);
  const state = stateLabel(page);
  if (state) details.push('State: ' + state);
  const words = texts.wordCount(page);
  if (words) details.push('Content: ' + words);
  if (!blank(page.synopsis)) details.push('Summary: ' + wordsOf(page.synopsis) + ' words');
  if (!blank(page.note)) details.push('Note: ' + wordsOf(page.note) + ' words');
  if (page.children && page.children.length > 0) details.push(page.children.length + ' sub-files');
  return details;
}

function cut(text: string, max: number): string {
  return text.length > max ? text.slice(0, max) + '...' : text;
}

export function formatFileTreeForAgent(
  pages: ProjectFile[],
  texts: PageTexts,
  depth = 0,
  prefix = '',
  includeSummaries = false,
  maxSummaryLength = 100,
): string {
  let out = '';
  pages.forEach((page, index) => {
    const last = index === pages.length - 1;
    out += prefix + (last ? LAST : MIDDLE) + page.title + ' [ID: ' + page.id + ']';
    const details = detailsOf(page, texts);
    if (details.length > 0) out += ' (' + details.join(', ') + ')';
    out += '\n';
    const children = page.children ?? [];
    if (includeSummaries && !blank(page.synopsis)) {
      const lead = last && children.length === 0 ? GAP : BAR;
      out += prefix + lead + MEMO + cut(page.synopsis!.trim(), maxSummaryLength) + '\n';
    }
    if (children.length > 0) {
      out += formatFileTreeForAgent(children, texts, depth + 1, prefix + (last ? GAP : BAR), includeSummaries, maxSummaryLength);
    }
  });
  return out;
}

export interface FileOutputOptions {
  isCurrentFile?: boolean;
  readType?: string;
  includeChildSummaries?: boolean;
  maxSummaryLength?: number;
  includeId?: boolean;
  includeIcon?: boolean;
  detailLayout?: 'inline' | 'multiline';
  childrenUsageNote?: boolean;
}

export function formatFileOutputForAgent(page: ProjectFile, texts: PageTexts, options: FileOutputOptions = {}): string {
  const o = {
    isCurrentFile: false,
    readType: 'full',
    includeChildSummaries: false,
    maxSummaryLength: 100,
    includeId: true,
    includeIcon: false,
    detailLayout: 'inline',
    childrenUsageNote: false,
    ...options,
  };
  const lines: string[] = [];
  if (o.isCurrentFile) {
    lines.push('CURRENT FILE: ' + page.title);
    if (o.includeId) lines.push('File ID: ' + page.id);
  } else {
    lines.push('FILE: ' + page.title);
  }
  lines.push('Path: ' + texts.path(page));
  const details: string[] = [];
  if (page.labels && page.labels.length > 0) details.push('Labels: ' + page.labels.map(labelText).join(', '));
  if (page.settings?.contextType?.label) details.push(`Context: '${page.settings.contextType.label}'`);
  const state = stateLabel(page);
  if (state) details.push('State: ' + state);
  const words = texts.wordCount(page);
  if (words) details.push('Word Count: ' + words);
  if (o.includeIcon && page.icon && page.icon !== 'mdi-file-outline') details.push('Icon: ' + page.icon);
  if (details.length > 0) {
    if (o.detailLayout === 'inline') lines.push(details.join(' | '));
    else lines.push(...details);
  }
  lines.push('');
  if (o.readType === 'summary') {
    lines.push('SUMMARY:');
    lines.push(blank(page.synopsis) ? 'No summary available for this file.' : page.synopsis!);
  } else {
    lines.push(o.isCurrentFile ? 'DOCUMENT CONTENT:' : 'CONTENT:');
    const empty = o.isCurrentFile ? 'The document is empty.' : 'This file is empty.';
    lines.push(page.content ? page.content : empty);
  }
  if (!blank(page.note)) lines.push('', 'FILE NOTE:', page.note!);
  const children = page.children ?? [];
  if (children.length > 0) {
    lines.push('', 'CHILDREN FILES:');
    lines.push(formatFileTreeForAgent(children, texts, 0, '', o.includeChildSummaries, o.maxSummaryLength).replace(/\n$/, ''));
    if (o.childrenUsageNote) {
      lines.push('To read any child file, use: readFile({"fileId": "<child_id>", "readType": "full" or "summary"})');
    }
  }
  return lines.join('\n');
}

export function countAllFiles(pages: ProjectFile[]): number {
  return pages.reduce((n, page) => n + 1 + countAllFiles(page.children ?? []), 0);
}

export function getTotalProjectWordCount(pages: ProjectFile[], texts: PageTexts): number {
  let total = 0;
  for (const page of pages) {
    const words = texts.wordCount(page);
    const n = words ? parseInt(words, 10) : NaN;
    if (!Number.isNaN(n)) total += n;
    total += getTotalProjectWordCount(page.children ?? [], texts);
  }
  return total;
}

export function formatProjectListing(
  pages: ProjectFile[],
  texts: PageTexts,
  contextType: string | null | undefined,
  projectName: string | null | undefined,
  includeSummaries: boolean,
  maxSummaryLength: number,
): string {
  const lines = [
    'PROJECT FILES:',
    'Note: Use the ID values shown in brackets to read specific files with the readFile tool.',
    '',
    formatFileTreeForAgent(pages, texts, 0, '', includeSummaries, maxSummaryLength).replace(/\n$/, ''),
    '',
    (contextType ? contextType.toUpperCase() + ' FILES' : 'PROJECT') + ' SUMMARY:',
    'Total files: ' + countAllFiles(pages),
    'Total words: ' + getTotalProjectWordCount(pages, texts),
  ];
  if (!contextType) lines.push('Project name: ' + (projectName || 'Untitled'));
  lines.push(
    '',
    'USAGE: To read a specific file, use readFile tool with the ID value (e.g., readFile with fileId: "abc123def456")',
    'Example: readFile({"fileId": "abc123def456", "readType": "full"})',
  );
  return lines.join('\n');
}

export interface AgentPromptEntry {
  id: string;
  title: string;
  description?: string;
  enabled?: boolean;
  canBeUsedByAgent?: boolean;
  promptType?: string;
  modelId?: string;
}

const LISTED_PROMPT_TYPES = new Set(['insert', 'general', 'selection']);

/** A prompt the agent may run: enabled and marked usable by agents (its type is not tested). */
export function validatePromptForAgent(prompt: AgentPromptEntry): boolean {
  return prompt.enabled === true && prompt.canBeUsedByAgent === true;
}

export function formatPromptForAgent(prompt: AgentPromptEntry, modelName: string | null | undefined) {
  return { id: prompt.id, title: prompt.title, description: prompt.description || '', modelName: modelName || 'Unknown Model' };
}

export function formatAvailablePrompts(prompts: AgentPromptEntry[], modelName: (id: string | undefined) => string | null | undefined): string {
  const listed = prompts
    .filter((p) => validatePromptForAgent(p) && LISTED_PROMPT_TYPES.has(p.promptType ?? ''))
    .map((p) => formatPromptForAgent(p, modelName(p.modelId)));
  return JSON.stringify({ prompts: listed, totalCount: listed.length }, null, 2);
}

export function formatContextTypes(types: { label: string; color?: string }[]): string {
  if (types.length === 0) return 'No context types defined in this project.';
  const lines = ['AVAILABLE CONTEXT TYPES:', ''];
  types.forEach((t, i) => {
    lines.push(`${i + 1}. ${t.label}`);
    lines.push(`   Color: ${t.color ?? ''}`);
    lines.push(`   Usage: Use "${t.label}" as contextType parameter in listProjectFiles and search tools`);
    lines.push('');
  });
  const first = types[0].label;
  const second = types.length > 1 ? types[1].label : 'Characters';
  lines.push('EXAMPLES:');
  lines.push(`listProjectFiles(${JSON.stringify({ contextType: first })}) - List only ${first} files`);
  lines.push(`search(${JSON.stringify({ searchQuery: 'keyword', contextType: second })}) - Search only in ${second} files`);
  return lines.join('\n');
}

/** The outcome of a tool that answers with text. */
export function formatSimpleResult(content: string): { success: true; content: string } {
  return { success: true, content };
}
