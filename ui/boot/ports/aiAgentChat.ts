// Binds the agent chat and its tools to the application: the stores "files" and "prompts",
// project search, the editor's schema and DOMPurify for page HTML.
import { generateHTML, generateJSON } from '@tiptap/core';
import type { AnyExtension } from '@tiptap/core';
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';
import { getFileNameWithPath, getTextWords } from '../../lib/pageQueries';
import { searchProjectFiles, type SearchReport } from '../../lib/search/projectSearch';
import { createDynamicContextItem, resolveContextIds } from '../../lib/prompt/context';
import { isCleanMarkup, sanitizeHtml } from '../../lib/markdown/sanitize';
import { createEditorExtensions } from '../../components/editor/editorExtensions';
import type { EnginePrompt, PromptRequest } from '../../lib/prompt/records';
import type { ProjectFile } from '../../lib/types';
import type { ChatPorts } from '../../stores/aiAgent/chat';
import type { ToolPorts } from '../../stores/aiAgent/tools';

let schemaExtensions: AnyExtension[] | null = null;

/** Markup as the editor would keep it: cleaned by DOMPurify, then parsed by the editor's schema. */
export function toPageHtml(html: string): string {
  const clean = sanitizeHtml(html ?? '');
  if (clean.trim() === '') return '';
  schemaExtensions ??= createEditorExtensions(() => '');
  return generateHTML(generateJSON(clean, schemaExtensions), schemaExtensions);
}

/** The passage as the model wrote it, unless it brings markup that DOMPurify takes out. */
export function cleanPassage(passage: string, pageWithPassage: string): string {
  return isCleanMarkup(pageWithPassage) ? passage : sanitizeHtml(passage);
}

/** The prompt's templates filled as for any run, with the typed text standing for "$chat". */
function fillTemplates(prompt: EnginePrompt, typed: string): { system: string | null; user: string } {
  const hasSystem = !!prompt.systemPrompt && prompt.systemPrompt.trim() !== '';
  try {
    const request: PromptRequest = { prompt, text: typed, silent: true, systemPrompt: prompt.systemPrompt ?? '' };
    const built = usePromptsStore().constructPromptInput(request, true, null);
    return { system: hasSystem ? built.systemPrompt : null, user: built.userPrompt };
  } catch (error) {
    console.error('[AgentChat] Could not fill the prompt templates:', error);
    const user = prompt.userPrompt ?? '';
    const at = user.indexOf('$chat');
    return { system: hasSystem ? prompt.systemPrompt! : null, user: at < 0 ? user : user.slice(0, at) + typed + user.slice(at + 5) };
  }
}

export function createToolPorts(chatRun: ToolPorts['chatRun']): ToolPorts {
  return {
    files: () => {
      const files = useFilesStore();
      return {
        files: files.files,
        selectedFile: files.selectedFile,
        projectName: files.projectName,
        getFile: (id) => files.getFile(id),
        getContextFiles: (label) => files.getContextFiles(label),
        setFileSummary: (page, text) => files.setFileSummary(page, text),
        addFile: (title, parent, template) => files.addFile(title, parent, template),
        setDirty: (page) => files.setDirty(page),
      };
    },
    pageTexts: {
      wordCount: (page) => getTextWords(page, true, false),
      path: (page) => getFileNameWithPath(page, true) ?? page.title,
    },
    prompts: () => {
      const prompts = usePromptsStore();
      return {
        prompts: prompts.prompts as never,
        modelName: (id) => prompts.models.find((m) => m.id === id)?.name,
        contextTypes: prompts.contextTypes,
        promptInternalStreaming: (request) => prompts.promptInternalStreaming(request),
      };
    },
    search: (query, type, fuzzy, max, threshold, contextType) =>
      searchProjectFiles(useFilesStore(), query, type, fuzzy, max, threshold, false, contextType) as SearchReport,
    resolveContextIds: (ids) => resolveContextIds(ids, { variables: useFilesStore().variables, contextTypes: usePromptsStore().contextTypes }),
    dynamicContextItem: createDynamicContextItem,
    toPageHtml,
    cleanPassage,
    chatRun,
  };
}

function pageOf(id: string): ProjectFile | null {
  return (useFilesStore().getFile(id) as ProjectFile | null | undefined) ?? null;
}

export function createChatPorts(tools: Pick<ChatPorts, 'tools' | 'executeChatAgentTool'>): ChatPorts {
  return {
    promptInternalSimple: (request) => usePromptsStore().promptInternalSimple(request),
    fillTemplates,
    toolApprovalSettings: () => usePromptsStore().toolApprovalSettings,
    ...tools,
    pageField: (id, field) => {
      const page = pageOf(id);
      return page ? (page[field] ?? '') : null;
    },
    setPageField: (id, field, value) => {
      const page = pageOf(id);
      if (!page) return;
      page[field] = value;
      useFilesStore().setDirty(page);
    },
    removePage: (id) => useFilesStore().removeFile(id),
    now: () => Date.now(),
  };
}
