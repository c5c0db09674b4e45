// Binds the run pipeline to the application: the stores "files", "layout", "localData",
// "editor" and "prompt-agent", the backend client, the key store and Quasar's notifications.
// The layout store is looked up when first used, so that this module loads without a window.
import { getActivePinia } from 'pinia';
import { openDialog } from '../../services/notifier';
import type { Editor } from '@tiptap/core';
import { settings } from '../../services/settings';
import { cloudApiBaseUrl, getIdToken } from '../../services/cloudApi';
import { identityAuth } from '../../services/identity';
import { apiGenerateImage, apiGenerateImageAtUrl, showNotification } from '../../services/backend';
import { getModelKey, removeModelKey } from '../../services/keyStore';
import { countWordsInPieces } from '../../lib/pageQueries';
import { computeWordDiff, expandFileMentions, htmlToPlainText, htmlToPromptText, renderMarkdown, takeTextHead, takeTextTail } from '../../lib/conversions';
import type { EngineDeps } from '../../services/engines/context';
import type { EditorTexts, ProjectTexts } from '../../lib/prompt/sources';
import type { TextTools } from '../../lib/prompt/textTools';
import type { PromptRequest } from '../../lib/prompt/records';
import { getApiKeyForEngine } from '../../stores/localData';
import { useFilesStore } from '../../stores/files';
import { usePromptAgentStore } from '../../stores/promptAgent';
import { activeLayoutStore, type LayoutStore } from './layoutLookup';
import { currentEditor, getDocumentMarkdown, getRangeMarkdown, getSelectedMarkdown, getSelectedText } from '../../stores/editor';
import { followSelection } from '../../lib/runSelection';
import type { PromptsState } from '../../stores/prompts/state';
import type { RunPorts } from '../../stores/prompts/run';
import type { ModelRemovalPorts } from '../../stores/prompts/localModels';
import { deleteOllamaModel } from '../../services/localModels';
import { countTokens, tokenLength } from '../../services/tokenizer';

export const textTools: TextTools = {
  htmlToPlainText: (t) => htmlToPlainText(t) ?? '',
  htmlToPromptText: (t) => htmlToPromptText(t) ?? '',
  takeTextTail,
  takeTextHead,
  expandFileMentions: (t, keepHtml) => expandFileMentions(t, keepHtml),
};

/** The live editor's texts, read when a placeholder needs them. */
export function editorTexts(editor: Editor | null): EditorTexts | null {
  if (!editor) return null;
  const state = () => editor.state;
  const sel = () => state().selection;
  return {
    hasSelection: () => !sel().empty,
    selectedText: () => getSelectedText(),
    nodeBefore: () => sel().$anchor.nodeBefore?.textContent ?? '',
    nodeAfter: () => sel().$anchor.nodeAfter?.textContent ?? '',
    nodeParent: () => sel().$anchor.parent?.textContent ?? '',
    markdownBefore: () => getRangeMarkdown(state(), { from: 0, to: sel().from }),
    markdownAfter: () => getRangeMarkdown(state(), { from: sel().to, to: state().doc.content.size }),
    documentMarkdown: () => getDocumentMarkdown() ?? '',
    textAround: (before, after) => {
      const doc = state().doc;
      return doc.textBetween(Math.max(0, sel().from - before), Math.min(doc.content.size, sel().to + after), '\n\n');
    },
  };
}

let projectAgentHandler: ((request: PromptRequest) => void) | null = null;

/** The project agents' store hands its confirmation step in here. */
export function setProjectAgentHandler(handler: ((request: PromptRequest) => void) | null): void {
  projectAgentHandler = handler;
}

function withLayout(act: (layout: LayoutStore) => void): void {
  const layout = activeLayoutStore();
  if (layout) act(layout);
  else console.error('[Prompts] The layout is not available');
}

function linkedController(signal: AbortSignal): AbortController {
  const c = new AbortController();
  if (signal.aborted) c.abort();
  else signal.addEventListener('abort', () => c.abort(), { once: true });
  return c;
}

export function engineDeps(state: PromptsState, push: EngineDeps['pushLastPrompt']): EngineDeps {
  return {
    urls: {
      cloudApiBaseUrl,
      openAiBaseUrl: settings.openAiBaseUrl,
      groqBaseUrl: settings.groqBaseUrl,
      openRouterBaseUrl: settings.openRouterBaseUrl,
      anthropicBaseUrl: settings.anthropicBaseUrl,
    },
    keyForEngine: async (modelId, engine) => getApiKeyForEngine(modelId, engine)?.key ?? null,
    modelKey: (modelId) => getModelKey(modelId),
    getIdToken,
    isGuest: () => identityAuth()?.currentUser?.isAnonymous === true,
    notify: (notice) => showNotification(notice as never),
    openApiKeysSettings: () => withLayout((layout) => layout.openConfiguration('apiKeys')),
    pushLastPrompt: push,
    countTokens: tokenLength,
    toPromptText: (t) => htmlToPromptText(t) ?? '',
    dialogLanguages: () => ({ source: state.promptSourceLanguage, target: state.promptTargetLanguage }),
    openPromptUiDialog: (result) =>
      withLayout((layout) => {
        layout.promptUiDialogPromptResult = result;
        layout.promptUiDialogOpen = true;
      }),
    generateImage: async (req, signal) => {
      const token = (await getIdToken()) ?? '';
      return (await apiGenerateImage(token, req, linkedController(signal))) as { url: string }[];
    },
    generateImageAtUrl: async (url, prompt, signal) =>
      (await apiGenerateImageAtUrl(url, prompt, linkedController(signal))) as { images?: string[] } | null,
  };
}

function projectTexts(state: PromptsState): ProjectTexts {
  const files = useFilesStore();
  return {
    selectedFile: files.selectedFile,
    variables: files.variables,
    contextTypes: state.contextTypes,
    getFile: (id) => files.getFile(id),
    getContextText: (label) => files.getContextText(label),
    getContextSummary: (label) => files.getContextSummary(label),
    fileName: (page) => files.getFileNameAndFileNameWithPath(page as never) ?? page.title ?? '',
  };
}

export function createRunPorts(state: PromptsState, push: EngineDeps['pushLastPrompt']): RunPorts {
  const engine = engineDeps(state, push);
  return {
    engine,
    tools: textTools,
    project: () => projectTexts(state),
    editor: () => editorTexts(currentEditor()),
    openPageHasText: () => {
      const page = useFilesStore().selectedFile;
      return !!page && (htmlToPlainText(page.content ?? '') ?? '').trim() !== '';
    },
    selectedMarkdown: () => getSelectedMarkdown(),
    documentMarkdown: () => getDocumentMarkdown() ?? '',
    computeWordDiff,
    renderMarkdown,
    requestFrame: (cb) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => cb()) : setTimeout(cb, 16)),
    runAgents: (request, result) => usePromptAgentStore().runAgentsOnPromptResult(request, result),
    confirmProjectAgent: (request) => {
      if (projectAgentHandler) projectAgentHandler(request);
      else console.error('[Prompts] No project agent handler is registered.');
    },
    tokenCounts: async (stale) => {
      const content = useFilesStore().selectedFile?.content ?? '';
      const tokens = await countTokens(content, stale);
      const words = tokens === null || stale() ? null : await countWordsInPieces(content, stale);
      return tokens === null || words === null || stale() ? null : { tokens, words };
    },
    followSelection: () => followSelection(currentEditor()),
    setVariable: (title, value) => {
      const v = useFilesStore().variables.find((x) => x.title === title);
      if (!v) return false;
      v.value = value;
      return true;
    },
    layout: {
      ctrlDown: () => (getActivePinia()?.state.value['layout'] as { ctrlDown?: boolean } | undefined)?.ctrlDown === true,
      notifyNewPrompt: () => withLayout((layout) => layout.notifyNewPrompt()),
      notifyNewAnalysis: () => withLayout((layout) => layout.notifyNewAnalysis()),
      notifyNewBrainstorming: () => withLayout((layout) => layout.notifyNewBrainstorming()),
      notifyNewSuggest: () => withLayout((layout) => layout.notifyNewSuggest()),
      openPromptActionDialog: (action, result) => withLayout((layout) => layout.openPromptActionDialog(action, result)),
    },
  };
}

/** Quasar's persistent OK/cancel dialog and the Ollama client for the model removal actions. */
export function createModelRemovalPorts(): ModelRemovalPorts {
  return {
    confirm: (title, message) =>
      new Promise<boolean>((resolve) => {
        openDialog({ title, message, cancel: true, persistent: true })
          .onOk(() => resolve(true))
          .onCancel(() => resolve(false));
      }),
    notify: (notice) => showNotification(notice as never),
    deleteOllamaModel: (name, host) => deleteOllamaModel(name, host),
    removeModelKey,
  };
}
