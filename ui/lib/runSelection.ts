// The selection a prompt ran on, followed through every later change of the page, so that the
// answer goes in place of exactly that passage wherever the writer's cursor has moved since
// (a dialog, a click into the page or a newly opened page all move it).
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';

export interface TextRange {
  from: number;
  to: number;
}

interface Followed extends TextRange {
  editor: Editor;
}

let lastId = 0;
const followed = new Map<number, Followed>();
const watched = new WeakSet<Editor>();

function watch(editor: Editor): void {
  if (watched.has(editor)) return;
  watched.add(editor);
  editor.on('transaction', ({ transaction }: { transaction: Transaction }) => {
    if (!transaction.docChanged) return;
    for (const [id, range] of followed) {
      if (range.editor !== editor) continue;
      // text typed at either edge stays outside the passage
      range.from = transaction.mapping.map(range.from, 1);
      range.to = transaction.mapping.map(range.to, -1);
      // the passage itself is gone, or another page replaced the document
      if (range.to <= range.from) followed.delete(id);
    }
  });
  editor.on('destroy', () => {
    for (const [id, range] of followed) if (range.editor === editor) followed.delete(id);
  });
}

/** Starts following the editor's selection; null when nothing is selected. */
export function followSelection(editor: Editor | null): number | null {
  if (!editor || editor.isDestroyed) return null;
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  watch(editor);
  lastId += 1;
  followed.set(lastId, { editor, from, to });
  return lastId;
}

/** Where the followed passage stands now in this editor, or null when it is no longer there. */
export function followedRange(editor: Editor, id: number | null | undefined): TextRange | null {
  const range = id ? followed.get(id) : undefined;
  if (!range || range.editor !== editor) return null;
  return { from: range.from, to: range.to };
}
