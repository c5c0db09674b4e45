// What the open page and the live editor offer a context choice, kept current while the
// writer selects: the editor lives outside reactivity, so its events bump a counter.
import { computed, onBeforeUnmount, ref, watch, type ComputedRef } from 'vue';
import type { Editor } from '@tiptap/core';
import { stripHtmlTags } from '../../lib/conversions';
import { useEditorStore, currentEditor } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import type { ContextEnvironment } from './contextChoices';

export function useContextEnvironment(): ComputedRef<ContextEnvironment> {
  const files = useFilesStore();
  const editorStore = useEditorStore();
  const tick = ref(0);
  const bump = () => tick.value++;
  let bound: Editor | null = null;
  const unbind = () => {
    bound?.off('selectionUpdate', bump);
    bound?.off('update', bump);
    bound = null;
  };
  watch(
    () => editorStore.editor,
    (editor) => {
      unbind();
      if (editor) {
        bound = editor as Editor;
        bound.on('selectionUpdate', bump);
        bound.on('update', bump);
      }
      bump();
    },
    { immediate: true },
  );
  onBeforeUnmount(unbind);

  return computed(() => {
    void tick.value;
    const page = files.selectedFile;
    const editor = currentEditor();
    const selection = editor?.state.selection;
    const hasSelection = !!selection && !selection.empty;
    return {
      pageSelected: !!page,
      pageHasText: !!page && stripHtmlTags(page.content ?? '').trim() !== '',
      pageHasSynopsis: !!page && (page.synopsis ?? '').trim() !== '',
      hasEditor: !!editor,
      hasSelection,
      hasTextBeforeSelection: !!editor && hasSelection && editor.state.doc.textBetween(0, selection!.from, '\n').length > 0,
    };
  });
}
