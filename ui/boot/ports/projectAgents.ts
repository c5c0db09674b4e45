// Binds the project agents to the application: the live editor, the prompt engine, the open page
// and notifications. Page HTML written by an agent is cleaned by DOMPurify and the editor's schema.
import { watch } from 'vue';
import type { Mapping } from '@tiptap/pm/transform';
import type { Transaction } from '@tiptap/pm/state';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';
import { renderMarkdown } from '../../lib/markdown/render';
import { contextCurrentFile } from '../../lib/prompt/context';
import { notify } from '../../services/notifier';
import type { EnginePrompt } from '../../lib/prompt/records';
import { toPageHtml } from './aiAgentChat';
import type { ProjectAgentPorts } from '../../stores/aiAgent/projectAgents';

function liveEditor() {
  return useEditorStore().editor;
}

export function createProjectAgentPorts(): ProjectAgentPorts {
  return {
    editorDoc: () => liveEditor()?.state.doc ?? null,
    onDocChange: (listener: (mapping: Mapping) => void) => {
      const editor = liveEditor();
      if (!editor) return () => {};
      const handler = ({ transaction }: { transaction: Transaction }) => {
        if (transaction.docChanged) listener(transaction.mapping);
      };
      editor.on('transaction', handler);
      return () => editor.off('transaction', handler);
    },
    openPageId: () => useFilesStore().selectedFile?.id ?? null,
    // synchronous: the run ends while the editor still holds its page, before the next one loads
    onPageSwitch: (listener) => {
      const files = useFilesStore();
      const editorStore = useEditorStore();
      return watch([() => files.selectedFile?.id ?? null, () => editorStore.editor], () => listener(), { flush: 'sync' });
    },
    blurEditor: () => liveEditor()?.commands.blur(),
    decorate: (from, to, status) => void useEditorStore().updateAgentDecoration(from, to, status),
    removeDecoration: (from, to) => void useEditorStore().removeAgentDecoration(from, to),
    clearDecorations: () => void useEditorStore().clearAllAgentDecorations(),
    replaceRange: (from, to, html) => {
      const editor = liveEditor();
      if (!editor) return null;
      const before = editor.state.doc.content.size;
      const ok = editor.chain().focus().insertContentAt({ from, to }, toPageHtml(html)).run();
      if (!ok) return null;
      return { from, to: from + (editor.state.doc.content.size - before) + (to - from) };
    },
    replaceWithPlainParagraph: (from, to, text) => {
      const editor = liveEditor();
      if (!editor) return false;
      const paragraph = text ? editor.schema.nodes.paragraph.create(null, editor.schema.text(text)) : editor.schema.nodes.paragraph.create();
      editor.view.dispatch(editor.state.tr.replaceWith(from, to, paragraph));
      return true;
    },
    renderMarkdown,
    promptMultiple: (request) => usePromptsStore().promptMultiple(request),
    promptInternalSimple: (request) => usePromptsStore().promptInternalSimple(request),
    pageHtml: () => {
      const page = useFilesStore().selectedFile;
      return page ? (page.content ?? '') : null;
    },
    setPageHtml: (html) => {
      const files = useFilesStore();
      const page = files.selectedFile;
      if (!page) return;
      const clean = toPageHtml(html);
      page.content = clean;
      files.setDirty(page);
      liveEditor()?.commands.setContent(clean, { emitUpdate: false });
    },
    findPrompt: (id) => (id ? ((usePromptsStore().prompts as EnginePrompt[]).find((p) => p.id === id) ?? null) : null),
    openRunDialog: (request, context) => {
      const prompts = usePromptsStore();
      prompts.promptContext = context as never;
      prompts.promptParametersValue = [];
      prompts.promptParametersShown = true;
      prompts.currentPromptConfirmationRequest = request;
    },
    currentFileContext: () => ({ ...contextCurrentFile }),
    notify: (message, kind) =>
      void notify(
        kind === 'agent'
          ? { message, color: 'accent', position: 'bottom', timeout: 3000, icon: 'mdi-robot' }
          : { message, color: 'negative', position: 'top-right', timeout: 2000 },
        '[Agent]',
      ),
    localTime: () => new Date().toLocaleTimeString(),
  };
}
