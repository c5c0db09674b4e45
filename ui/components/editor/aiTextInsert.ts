// Puts AI text at the writer's selection: it replaces what is selected and keeps the words apart.
import type { Editor } from '@tiptap/core';
import { textBetweenWithMarks } from '../../lib/editorText';

export type AiContent = { html: string } | { text: string };

/** Adds the space a selection had at either end, or one in front when nothing was selected. */
export function spacedLike(selected: string | null, value: string): string {
  if (!selected) return ' ' + value;
  let out = value;
  if (selected.endsWith(' ') && !out.endsWith(' ')) out = out + ' ';
  if (selected.startsWith(' ') && !out.startsWith(' ')) out = ' ' + out;
  return out;
}

const LONE_PARAGRAPH = /^\s*<p>([\s\S]*?)<\/p>\s*$/;

/** A one-paragraph answer joins the sentence it lands in instead of splitting its paragraph. */
export function inlineIfOneParagraph(html: string): string {
  const match = LONE_PARAGRAPH.exec(html);
  return match && !match[1].includes('<p') ? match[1] : html;
}

/** Inserts at the selection's start, replacing the selection; false without a live editor. */
export function insertAiText(editor: Editor | null, content: AiContent): boolean {
  if (!editor || editor.isDestroyed) return false;
  const { from, to, empty } = editor.state.selection;
  const selected = empty ? null : textBetweenWithMarks(editor.state.doc, { from, to }, '\n', '\n');
  if (!empty) editor.chain().focus().deleteRange({ from, to }).run();
  const options = { updateSelection: false, parseOptions: { preserveWhitespace: 'full' as const } };
  if ('text' in content) {
    const text = spacedLike(selected, content.text);
    if (text) editor.commands.insertContentAt(from, { type: 'text', text }, options);
  } else {
    editor.commands.insertContentAt(from, spacedLike(selected, inlineIfOneParagraph(content.html)), options);
  }
  return true;
}
