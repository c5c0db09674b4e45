// How the chat shows tool calls: names, icons, colours, headlines, approval descriptions and outcomes.
import type { AgentToolCall } from '../../lib/agent/chatRecords';

interface ToolLabel {
  card: string;
  approval: string;
  icon: string;
  color: string;
  approvalIcon: string;
}

export const TOOL_LABELS: Record<string, ToolLabel> = {
  getCurrentDocument: { card: 'Get Current Document', approval: 'Get Current Document', icon: 'mdi-file-document-outline', color: 'blue', approvalIcon: 'mdi-file-document-outline' },
  listProjectFiles: { card: 'List Project Files', approval: 'List Project Files', icon: 'mdi-folder-open-outline', color: 'orange', approvalIcon: 'mdi-folder-outline' },
  readFile: { card: 'Read File', approval: 'Read File', icon: 'mdi-file-search-outline', color: 'teal', approvalIcon: 'mdi-file-eye-outline' },
  setFileSummary: { card: 'Set File Summary', approval: 'Set File Summary', icon: 'mdi-file-edit-outline', color: 'amber', approvalIcon: 'mdi-file-edit-outline' },
  search: { card: 'Search Project Files', approval: 'Search', icon: 'mdi-magnify', color: 'indigo', approvalIcon: 'mdi-magnify' },
  getAvailableAIPrompts: { card: 'Get Available AI Prompts', approval: 'Get Available AI Prompts', icon: 'mdi-format-list-bulleted', color: 'purple', approvalIcon: 'mdi-lightbulb-outline' },
  executeAIPrompt: { card: 'Execute AI Prompt', approval: 'Execute AI Prompt', icon: 'mdi-play-circle-outline', color: 'green', approvalIcon: 'mdi-play-circle-outline' },
  getAllContextTypes: { card: 'Get Available Context Types', approval: 'Get Context Types', icon: 'mdi-tag-multiple-outline', color: 'pink', approvalIcon: 'mdi-shape-outline' },
  createFile: { card: 'Create New File', approval: 'Create File', icon: 'mdi-file-plus-outline', color: 'cyan', approvalIcon: 'mdi-file-plus-outline' },
  editDocument: { card: 'Edit Document', approval: 'Edit Document', icon: 'mdi-file-edit', color: 'orange', approvalIcon: 'mdi-file-edit' },
};

export function toolLabel(name: string | undefined): ToolLabel {
  return TOOL_LABELS[name ?? ''] ?? { card: name || 'Unknown Tool', approval: name ?? '', icon: 'mdi-tools', color: 'grey', approvalIcon: 'mdi-tools' };
}

export type ToolArgs = Record<string, unknown>;

export function parseToolArgs(call: AgentToolCall): ToolArgs | null {
  try {
    const parsed = JSON.parse(call.function.arguments || '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as ToolArgs) : null;
  } catch {
    return null;
  }
}

/** Names of pages and prompts by id, for the texts below. */
export interface NameLookup {
  pageTitle(id: string): string | null | undefined;
  promptTitle(id: string): string | null | undefined;
}

const s = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);
const q = (t: string) => '"' + t + '"';
const pageName = (id: string, names: NameLookup) => names.pageTitle(id) || id.slice(0, 8) + '...';

export function approvalDescription(call: AgentToolCall, names: NameLookup): string {
  const name = call.function.name;
  const a = parseToolArgs(call) ?? {};
  switch (name) {
    case 'readFile': {
      const type = s(a.readType) ?? 'full';
      const id = s(a.fileId);
      return id ? 'Read ' + type + ' content of ' + q(pageName(id, names)) : 'Read ' + type + ' content of file';
    }
    case 'search': {
      let t = q(String(a.searchQuery ?? ''));
      if (s(a.contextType)) t += ' in ' + a.contextType + ' files';
      if (s(a.searchType) && a.searchType !== 'all') t += ' (' + a.searchType + ' only)';
      return t;
    }
    case 'listProjectFiles':
      return s(a.contextType) ? 'List ' + a.contextType + ' files' : 'List all project files';
    case 'executeAIPrompt': {
      const id = s(a.promptId);
      return id ? 'Execute prompt ' + q(names.promptTitle(id) || id) : 'Execute AI prompt';
    }
    case 'editDocument': {
      const id = s(a.fileId);
      return id ? 'Edit text in ' + q(pageName(id, names)) : 'Edit text in current file';
    }
    case 'setFileSummary':
      return s(a.fileId) ? 'Update file summary' : 'Update current file summary';
    case 'getCurrentDocument':
      return 'Get current document content with paragraph IDs';
    case 'getAvailableAIPrompts':
      return 'Get list of available AI prompts';
    case 'getAllContextTypes':
      return 'Get available context types in project';
    case 'createFile': {
      let t = 'Create ' + q(s(a.title) ?? 'Untitled');
      if (s(a.contextType)) t += ' in ' + a.contextType;
      return t;
    }
    default:
      return 'Execute ' + name + ' tool';
  }
}

export function toolHeadline(call: AgentToolCall, names: NameLookup): string {
  const name = call.function.name;
  const a = parseToolArgs(call);
  const label = toolLabel(name).card;
  if (!a) return label;
  switch (name) {
    case 'readFile': {
      const type = s(a.readType) ?? 'full';
      const id = s(a.fileId);
      return id ? 'Read File - ' + pageName(id, names) + ' (' + type + ')' : 'Read File (' + type + ')';
    }
    case 'search': {
      let t = 'Search';
      if (s(a.searchQuery)) t += ' - ' + q(String(a.searchQuery));
      if (s(a.contextType)) t += ' in ' + a.contextType;
      if (s(a.searchType) && a.searchType !== 'all') t += ' (' + a.searchType + ')';
      return t;
    }
    case 'executeAIPrompt': {
      const id = s(a.promptId);
      return id ? 'Execute AI Prompt - ' + (names.promptTitle(id) || id) : 'Execute AI Prompt';
    }
    case 'setFileSummary':
      return s(a.fileId) ? 'Set File Summary - ' + pageName(String(a.fileId), names) : 'Set File Summary (current file)';
    case 'listProjectFiles':
      return s(a.contextType) ? 'List Project Files - ' + a.contextType : 'List Project Files';
    case 'createFile': {
      let t = 'Create File';
      if (s(a.title)) t += ' - ' + q(String(a.title));
      if (s(a.contextType)) t += ' (' + a.contextType + ')';
      return t;
    }
    case 'editDocument':
      return s(a.fileId) ? 'Edit Document - ' + pageName(String(a.fileId), names) : 'Edit Document (current file)';
    default:
      return label;
  }
}

/** Whether a tool's answer reports a failure. */
export function isErrorResult(text: string): boolean {
  try {
    const parsed = JSON.parse(text);
    if (parsed && typeof parsed === 'object') return parsed.success === false || 'error' in parsed;
    return false;
  } catch {
    const t = text.trim().toLowerCase();
    return t.startsWith('error') || t.startsWith('failed');
  }
}

export const RESULT_PREVIEW = 500;

export function shownResult(text: string, expanded: boolean): string {
  return !expanded && text.length > RESULT_PREVIEW ? text.slice(0, RESULT_PREVIEW) + '...' : text;
}

export function allowLabel(total: number, ticked: number): string {
  if (total === 1) return 'Allow';
  return ticked === total ? 'Allow All (' + total + ')' : 'Allow Selected (' + ticked + ')';
}

export function approvalHeadline(total: number): string {
  return total === 1 ? 'wants to use a tool' : ' wants to use ' + total + ' tools ';
}
