// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { followSelection, followedRange } from './runSelection';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const PAGE = '<p>The keeper climbed the stairs. The lamp was cold.</p>';
const SENTENCE = 'The lamp was cold.';

/** Selects the sentence, follows it, then lets the writer change the page. */
function followThen(change: (e: Editor) => void) {
  editor = new Editor({ element: document.createElement('div'), content: PAGE, extensions: [StarterKit] });
  const from = editor.state.doc.textContent.indexOf(SENTENCE) + 1;
  editor.commands.setTextSelection({ from, to: from + SENTENCE.length });
  const id = followSelection(editor);
  change(editor);
  const range = followedRange(editor, id);
  return range && editor.state.doc.textBetween(range.from, range.to);
}

describe('the passage a run was made on', () => {
  it.each([
    { writer: 'types at the start of the page', change: (e: Editor) => e.chain().insertContentAt(1, 'Dusk. ').setTextSelection(1).run(), passage: SENTENCE },
    { writer: 'types right after it', change: (e: Editor) => e.commands.insertContentAt(e.state.doc.content.size - 1, ' Still.'), passage: SENTENCE },
    { writer: 'edits inside it', change: (e: Editor) => e.commands.insertContentAt(e.state.doc.textContent.indexOf('cold') + 1, 'very '), passage: 'The lamp was very cold.' },
    { writer: 'deletes it', change: (e: Editor) => e.commands.deleteRange({ from: 32, to: 50 }), passage: null },
    { writer: 'opens another page in the editor', change: (e: Editor) => e.commands.setContent('<p>Another page altogether.</p>'), passage: null },
  ])('when the writer $writer: $passage', ({ change, passage }) => {
    expect(followThen(change)).toBe(passage);
  });

  it('is not followed without a selection', () => {
    editor = new Editor({ element: document.createElement('div'), content: PAGE, extensions: [StarterKit] });
    expect(followSelection(editor)).toBeNull();
  });
});
