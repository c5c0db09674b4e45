// Reading a ProseMirror document as text with light marks, as HTML, and as chat messages.
// Pure: every function takes the document or state it reads.
import { DOMSerializer, type Node as PMNode } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';

export interface TextRange {
  from: number;
  to: number;
}

export interface RootBlockRun {
  rootNodeType: string;
  text: string;
}

export interface ChatTextMessage {
  type: 'assistant' | 'user';
  text: string;
}

/** The range as text with heading ("## "), bold ("**") and list ("- ") marks. */
export function textBetweenWithMarks(
  doc: PMNode,
  range: TextRange,
  blockSeparator: string,
  listSeparator: string,
): string {
  let result = '';
  let atBlockStart = true;
  const headingsStarted = new Set<PMNode>();
  doc.nodesBetween(range.from, range.to, (node, pos, parent) => {
    if (node.isText) {
      if (parent && parent.type.name === 'heading' && !headingsStarted.has(parent)) {
        headingsStarted.add(parent);
        result += '#'.repeat(Number(parent.attrs.level) || 1) + ' ';
      }
      const bold = node.marks.some((m) => m.type.name === 'bold');
      const start = Math.max(range.from, pos) - pos;
      const end = Math.min(range.to, pos + node.nodeSize) - pos;
      if (bold) result += '**';
      result += (node.text ?? '').slice(start, end);
      if (bold) result += '**';
      atBlockStart = false;
    } else if (node.type.name === 'listItem') {
      result += listSeparator + '- ';
      atBlockStart = true;
    } else if (node.isBlock) {
      if (!atBlockStart) {
        result += blockSeparator;
        atBlockStart = true;
      }
    }
    return true;
  });
  return result;
}

/** Runs of consecutive top-level blocks of one type, each with its text. */
export function splitIntoRootBlocks(
  doc: PMNode,
  range: TextRange,
  blockSeparator: string,
  textSuffix: string,
): RootBlockRun[] {
  const pieces = new Map<PMNode, string>();
  const topLevel: PMNode[] = [];
  let atBlockStart = true;
  doc.nodesBetween(range.from, range.to, (node, pos, parent) => {
    let piece = '';
    if (node.isText) {
      const start = Math.max(range.from, pos) - pos;
      const end = Math.min(range.to, pos + node.nodeSize) - pos;
      piece = (node.text ?? '').slice(start, end) + textSuffix;
      atBlockStart = false;
    } else if (node.isBlock) {
      if (!atBlockStart) {
        piece = blockSeparator;
        atBlockStart = true;
      }
    }
    pieces.set(node, piece);
    if (parent === doc) topLevel.push(node);
    return true;
  });

  const runs: RootBlockRun[] = [];
  let open: RootBlockRun | null = null;
  const close = () => {
    if (open && open.text.trim() !== '') runs.push(open);
    open = null;
  };
  const collect = (node: PMNode): string => {
    let text = pieces.get(node) ?? '';
    node.forEach((child) => {
      if (pieces.has(child)) text += collect(child);
    });
    return text;
  };
  for (const node of topLevel) {
    if (!open || open.rootNodeType !== node.type.name) {
      close();
      open = { rootNodeType: node.type.name, text: '' };
    }
    open.text += collect(node);
  }
  close();
  return runs.map((run) => ({
    rootNodeType: run.rootNodeType,
    text: run.text.replace(/\n{3,}/g, '\n\n').trim(),
  }));
}

/** Paragraph runs are the assistant's turns, blockquote runs the writer's; other runs are dropped. */
export function blocksToChatMessages(runs: RootBlockRun[]): ChatTextMessage[] {
  const messages: ChatTextMessage[] = [];
  for (const run of runs) {
    if (run.rootNodeType === 'paragraph') messages.push({ type: 'assistant', text: run.text });
    else if (run.rootNodeType === 'blockquote') messages.push({ type: 'user', text: run.text });
  }
  return messages;
}

/** A detached element holding the slice, rendered with the schema's own HTML rules. */
export function serializeRange(state: EditorState, range: TextRange): HTMLElement {
  const slice = state.doc.slice(range.from, range.to);
  const fragment = DOMSerializer.fromSchema(state.schema).serializeFragment(slice.content);
  const container = document.createElement('div');
  container.appendChild(fragment);
  return container;
}

export function getRangeHtml(state: EditorState, range: TextRange): string {
  return serializeRange(state, range).innerHTML;
}

export function getRangeText(state: EditorState, range: TextRange): string {
  return serializeRange(state, range).textContent ?? '';
}

/** Markdown of the range; a leading or trailing space of the text survives the conversion. */
export function getRangeMarkdown(
  state: EditorState,
  range: TextRange,
  toMarkdown: (html: string) => string,
): string {
  let markdown = toMarkdown(getRangeHtml(state, range));
  const text = getRangeText(state, range);
  if (text.endsWith(' ')) markdown = markdown + ' ';
  if (text.startsWith(' ')) markdown = ' ' + markdown;
  return markdown;
}

/** The cursor sits inside a word when neither neighbour is empty or white space. */
export function isInsideWord(textBefore: string, textAfter: string): boolean {
  return (
    textBefore !== '' && !/\s$/.test(textBefore) && textAfter !== '' && !/^\s/.test(textAfter)
  );
}
