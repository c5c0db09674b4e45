// The editor's selected text as a reactive value, read again whenever the selection or text changes.
import { onBeforeUnmount, ref, watch } from 'vue';
import type { Editor } from '@tiptap/core';
import { getSelectedText, useEditorStore } from '../../stores/editor';

export function useSelectedText() {
  const editorStore = useEditorStore();
  const text = ref(getSelectedText() ?? '');
  const read = () => (text.value = getSelectedText() ?? '');
  const events = ['selectionUpdate', 'update', 'destroy'] as const;
  let attached: Editor | null = null;

  const attach = (editor: Editor | null) => {
    if (attached) for (const event of events) attached.off(event, read);
    attached = editor;
    if (editor) for (const event of events) editor.on(event, read);
    read();
  };
  watch(() => editorStore.editor as Editor | null, attach, { immediate: true });
  onBeforeUnmount(() => attach(null));
  return text;
}
