// The state a new editor opens its first page with, and one such opening made away from the page
// while it is idle, before the writer opens a page.
import { Editor } from '@tiptap/vue-3';
import { createDocument } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { EditorState, type Plugin } from '@tiptap/pm/state';
import { createEditorExtensions } from './editorExtensions';
import { pageCharacters, pageHtml } from './pageHtml';

/**
 * A fresh state for the first page. Marked as scrolled to its selection: otherwise the view keeps
 * the scroll position across the update, which in WebKit (no scroll anchoring) measures the whole
 * page before the new one goes in; a page just opening has no scroll position of its own to keep.
 */
export function firstPageState(
  doc: PmNode,
  plugins: readonly Plugin[],
): EditorState {
  const state = EditorState.create({ doc, plugins });
  return state.apply(state.tr.scrollIntoView());
}

// a little of each kind of block and mark, so that each one's code has run once
const REHEARSED_PAGE =
  '<h1>A</h1><p>b <strong>c</strong> <em>d</em> <u>e</u> <a href="https://example.com">f</a><br>g</p>' +
  '<ul><li><p>h</p></li></ul><ol><li><p>i</p></li></ol><blockquote><p>j</p></blockquote>' +
  '<pre><code>k</code></pre><hr><details><summary>l</summary><div data-type="detailsContent"><p>m</p></div></details>';

/**
 * Makes an editor and opens a page in it as the page's editor does, on an element that is never
 * in the page, then takes it down. WebKit's engine runs code it meets the first time many times
 * slower than code it has run before: the writer's first page then opens with compiled code.
 * Nothing shows, and a failure here stays here (the real opening meets and reports it again).
 */
export function rehearseFirstPage(): void {
  let editor: Editor | null = null;
  try {
    // the style element would restyle the whole document, now and again when it is taken out
    editor = new Editor({
      content: '',
      injectCSS: false,
      extensions: createEditorExtensions(() => ''),
    });
    const doc = createDocument(
      REHEARSED_PAGE,
      editor.schema,
      editor.options.parseOptions,
    );
    const { markViews, nodeViews } = editor.extensionManager;
    editor.view.setProps({
      markViews,
      nodeViews,
      state: firstPageState(doc, editor.state.plugins),
    });
    pageHtml(editor.state.doc);
    pageCharacters(editor.state.doc);
  } catch {
    // as above: the real opening reports it
  } finally {
    editor?.destroy();
  }
}
