// The chat agent's ten client tools and their dispatcher. Everything outside (pages, prompts,
// search, the page HTML cleaner) comes in through ToolPorts, so the tools are tested without a DOM.
import type { ColoredLabel, ProjectFile } from '../../lib/types';
import type { ContextItem, EnginePrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import type { ContextId } from '../../lib/prompt/context';
import type { SearchReport } from '../../lib/search/projectSearch';
import {
  formatAvailablePrompts,
  formatContextTypes,
  formatFileOutputForAgent,
  formatProjectListing,
  formatSimpleResult,
  validatePromptForAgent,
  type AgentPromptEntry,
  type PageTexts,
} from '../../lib/agent/formatters';
import { countOccurrences, replaceOnce } from '../../lib/agent/editText';
import { getChatAgentTools } from '../../lib/agent/toolSchemas';
import { agentPassage, agentPageContent, leftOutNote } from '../../lib/agent/agentMarkup';
import type { PageEdit } from '../../lib/agent/changes';

/** A changing tool also says what it changed, so that exactly that can be taken back. */
export type ToolOutcome = { success: true; content: string; change?: PageEdit } | { error: string };

export interface ToolInvocation {
  toolName: string;
  arguments: Record<string, unknown>;
  toolCallId: string;
}

export interface ToolPorts {
  files(): {
    files: ProjectFile[];
    selectedFile: ProjectFile | null;
    projectName: string | null | undefined;
    getFile(id: string): ProjectFile | null | undefined;
    getContextFiles(label: string): ProjectFile[];
    setFileSummary(page: ProjectFile, text: string): void;
    addFile(title: string, parent?: ProjectFile | null, template?: ProjectFile | null): Promise<ProjectFile>;
    setDirty(page: ProjectFile): void;
  };
  pageTexts: PageTexts;
  prompts(): {
    prompts: (AgentPromptEntry & EnginePrompt)[];
    modelName(id: string | undefined): string | null | undefined;
    contextTypes: ColoredLabel[];
    promptInternalStreaming(request: PromptRequest): Promise<PromptResultRecord>;
  };
  search(query: string, searchType: string, fuzzy: boolean, maxResults: number, threshold: number, contextType: string | null): SearchReport;
  resolveContextIds(ids: ContextId[] | null | undefined): ContextItem[];
  dynamicContextItem(name: string, value: string): ContextItem;
  /** Page HTML as the editor keeps it: through its schema and DOMPurify. */
  toPageHtml(html: string): string;
  /** A passage as written when the page holding it is clean markup, else cleaned by DOMPurify. */
  cleanPassage(passage: string, pageWithPassage: string): string;
  /** The chat run: whether it still goes on, and the controller its stop aborts. */
  chatRun(): { running: boolean; abortController: AbortController | null };
}

const str = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);
const num = (v: unknown, fallback: number): number => (typeof v === 'number' && !Number.isNaN(v) ? v : fallback);
const bool = (v: unknown): boolean => v === true;
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const quoted = (s: string) => '"' + s + '"';

export function createChatToolActions(ports: ToolPorts) {
  const notFound = (id: string): ToolOutcome => ({ error: 'File with ID ' + id + ' not found' });

  function executeGetCurrentDocumentTool(args: Record<string, unknown>): ToolOutcome {
    const page = ports.files().selectedFile;
    if (!page) return formatSimpleResult('No file is currently open.');
    return formatSimpleResult(
      formatFileOutputForAgent(page, ports.pageTexts, {
        isCurrentFile: true,
        readType: 'full',
        includeId: true,
        includeIcon: true,
        detailLayout: 'inline',
        childrenUsageNote: true,
        includeChildSummaries: bool(args.includeChildFileSummaries),
        maxSummaryLength: num(args.maxSummaryLength, 100),
      }),
    );
  }

  function executeListProjectFilesTool(args: Record<string, unknown>): ToolOutcome {
    const files = ports.files();
    if (files.files.length === 0) return formatSimpleResult('No files found in the project.');
    const contextType = str(args.contextType) || null;
    const pages = contextType && contextType !== 'all' ? files.getContextFiles(contextType) : files.files;
    if (pages.length === 0) return formatSimpleResult('No files found with context type ' + quoted(contextType ?? '') + '.');
    return formatSimpleResult(
      formatProjectListing(pages, ports.pageTexts, contextType, files.projectName, bool(args.includeSummaries), num(args.maxSummaryLength, 100)),
    );
  }

  function executeReadFileTool(args: Record<string, unknown>): ToolOutcome {
    const id = str(args.fileId);
    if (!id) return { error: 'fileId parameter is required' };
    const page = ports.files().getFile(id);
    if (!page) return notFound(id);
    return formatSimpleResult(
      formatFileOutputForAgent(page, ports.pageTexts, {
        isCurrentFile: false,
        readType: str(args.readType) ?? 'full',
        includeId: false,
        includeIcon: true,
        detailLayout: 'multiline',
        childrenUsageNote: true,
        includeChildSummaries: bool(args.includeChildFileSummaries),
        maxSummaryLength: num(args.maxSummaryLength, 100),
      }),
    );
  }

  function executeSetFileSummaryTool(args: Record<string, unknown>): ToolOutcome {
    const id = str(args.fileId);
    if (!id) return { error: 'fileId parameter is required' };
    const summary = str(args.summary);
    if (!summary) return { error: 'summary parameter is required' };
    const files = ports.files();
    const page = files.getFile(id);
    if (!page) return notFound(id);
    const before = page.synopsis ?? '';
    files.setFileSummary(page, summary);
    return {
      ...formatSimpleResult('Successfully set summary for file ' + quoted(page.title) + '. Summary: ' + quoted(summary)),
      change: { pageId: page.id, title: page.title, field: 'synopsis', before, after: page.synopsis ?? '' },
    };
  }

  function executeSearchTool(args: Record<string, unknown>): ToolOutcome {
    const query = str(args.searchQuery);
    if (!query || query.trim() === '') return { error: 'searchQuery parameter is required and cannot be empty' };
    const given = str(args.searchType);
    const searchType = given === 'summary' ? 'synopsis' : (given ?? 'all');
    return ports.search(query, searchType, bool(args.fuzzySearch), num(args.maxResults, 20), num(args.threshold, 0.3), str(args.contextType) || null);
  }

  function executeGetAvailableAIPromptsTool(): ToolOutcome {
    try {
      const p = ports.prompts();
      return formatSimpleResult(formatAvailablePrompts(p.prompts, (id) => p.modelName(id)));
    } catch (e) {
      return { error: 'Failed to get available AI prompts: ' + message(e) };
    }
  }

  async function executeAIPromptTool(args: Record<string, unknown>): Promise<ToolOutcome> {
    const id = str(args.promptId) ?? '';
    const p = ports.prompts();
    const prompt = p.prompts.find((x) => x.id === id);
    if (!prompt) return { error: "Prompt with ID '" + id + "' not found" };
    if (!validatePromptForAgent(prompt)) return { error: "Prompt '" + prompt.title + "' cannot be used by AI agents" };
    const run = ports.chatRun();
    if (!run.running) return { error: 'Agent execution was stopped' };
    const inputText = str(args.inputText) ?? '';
    const request: PromptRequest = {
      prompt,
      text: inputText,
      clear: true,
      forceBypassMoreParameters: true,
      silent: true,
      contextTypes: [
        ...ports.resolveContextIds((prompt as { agentDefaultContextTypes?: ContextId[] }).agentDefaultContextTypes),
        ports.dynamicContextItem('Input text', inputText),
      ],
      abortController: run.abortController ?? new AbortController(),
    };
    try {
      const result = await p.promptInternalStreaming(request);
      return formatSimpleResult(result?.originalText || result?.text || 'No result returned');
    } catch (e) {
      return { error: 'Failed to execute prompt: ' + message(e) };
    }
  }

  function executeGetAllContextTypesTool(): ToolOutcome {
    return formatSimpleResult(formatContextTypes(ports.prompts().contextTypes));
  }

  async function executeCreateFileTool(args: Record<string, unknown>): Promise<ToolOutcome> {
    const title = str(args.title);
    if (!title || title.trim() === '') return { error: 'title parameter is required and cannot be empty' };
    try {
      const files = ports.files();
      const parentId = str(args.parentId);
      const parent = parentId ? files.getFile(parentId) : null;
      if (parentId && !parent) return { error: 'Parent file with ID ' + parentId + ' not found' };
      const content = str(args.content);
      const contextType = str(args.contextType);
      const summary = str(args.summary);
      let template: ProjectFile | null = null;
      const markup = agentPageContent(content ?? '');
      if (content !== undefined || contextType !== undefined || summary !== undefined) {
        template = { content: ports.toPageHtml(markup.html) } as ProjectFile;
        const type = ports.prompts().contextTypes.find((t) => t.label === contextType);
        if (type) template.settings = { contextType: { ...type } } as ProjectFile['settings'];
        if (summary && summary.trim() !== '') template.synopsis = summary;
      }
      const page = await files.addFile(title.trim(), parent ?? null, template);
      return {
        ...formatSimpleResult('Successfully created file ' + quoted(page.title) + ' with ID: ' + page.id + leftOutNote(markup.dropped)),
        change: { pageId: page.id, title: page.title, field: 'content', before: '', after: page.content ?? '', created: true },
      };
    } catch (e) {
      return { error: 'Failed to create file: ' + message(e) };
    }
  }

  async function executeEditDocumentTool(args: Record<string, unknown>): Promise<ToolOutcome> {
    const id = str(args.fileId);
    const oldString = str(args.old_string);
    const newString = str(args.new_string);
    if (!id) return { error: 'fileId parameter is required' };
    if (!oldString) return { error: 'old_string parameter is required' };
    if (!newString) return { error: 'new_string parameter is required' };
    try {
      const files = ports.files();
      const page = files.getFile(id);
      if (!page) return notFound(id);
      const content = page.content ?? '';
      const count = countOccurrences(content, oldString);
      if (count === 0) {
        return {
          error:
            'Could not find the specified text in file ' +
            quoted(page.title) +
            '. The old_string does not match any content in the file. Make sure the text matches exactly, including whitespace, punctuation, and line breaks. Tip: Use the readFile tool first to see the exact content.',
        };
      }
      if (count > 1) {
        return {
          error:
            'The old_string matches ' +
            count +
            ' different locations in file ' +
            quoted(page.title) +
            '. You must provide more surrounding context (3-5 lines before and after) to uniquely identify which specific instance you want to change. Make each old_string unique by including enough context.',
        };
      }
      // only the passage changes: the rest of the page stays as it was, byte for byte
      const markup = agentPassage(newString, content);
      const passage = ports.cleanPassage(markup.html, replaceOnce(content, oldString, markup.html));
      const after = replaceOnce(content, oldString, passage);
      page.content = after;
      files.setDirty(page);
      return {
        ...formatSimpleResult('Successfully edited file ' + quoted(page.title) + '. The specified text has been replaced.' + leftOutNote(markup.dropped)),
        change: { pageId: page.id, title: page.title, field: 'content', before: content, after, passage: { before: oldString, after: passage } },
      };
    } catch (e) {
      console.error('Error in executeEditDocumentTool:', e);
      return { error: 'Failed to edit file: ' + message(e) };
    }
  }

  async function executeChatAgentTool(invocation: ToolInvocation): Promise<ToolOutcome> {
    const args = invocation.arguments ?? {};
    switch (invocation.toolName) {
      case 'getCurrentDocument':
        return executeGetCurrentDocumentTool(args);
      case 'listProjectFiles':
        return executeListProjectFilesTool(args);
      case 'readFile':
        return executeReadFileTool(args);
      case 'setFileSummary':
        return executeSetFileSummaryTool(args);
      case 'search':
        return executeSearchTool(args);
      case 'getAvailableAIPrompts':
        return executeGetAvailableAIPromptsTool();
      case 'executeAIPrompt':
        return executeAIPromptTool(args);
      case 'getAllContextTypes':
        return executeGetAllContextTypesTool();
      case 'createFile':
        return executeCreateFileTool(args);
      case 'editDocument':
        return executeEditDocumentTool(args);
      default:
        return { error: 'Unknown tool: ' + invocation.toolName };
    }
  }

  return {
    getChatAgentTools,
    executeChatAgentTool,
    executeGetCurrentDocumentTool,
    executeListProjectFilesTool,
    executeReadFileTool,
    executeSetFileSummaryTool,
    executeSearchTool,
    executeGetAvailableAIPromptsTool,
    executeAIPromptTool,
    executeGetAllContextTypesTool,
    executeCreateFileTool,
    executeEditDocumentTool,
  };
}
