// The open page's HTML and character count, block by block. A transaction keeps every top-level
// block it does not touch as the same node, so each block is serialised and counted once: a key
// pressed in a long page costs the block it lands in, not the page.
import { DOMSerializer, type Fragment, type Node as PmNode } from '@tiptap/pm/model';
import { measurePhase } from '../../lib/phaseMarks';

const htmlOf = new WeakMap<PmNode, string>();
const charactersOf = new WeakMap<PmNode, number>();
let holder: HTMLElement | null = null;

/** The same text as the editor's `getHTML()`: the inner HTML of the serialised document. */
export function pageHtml(doc: PmNode): string {
  const parts: string[] = [];
  doc.forEach((block) => parts.push(blockHtml(block)));
  holder?.replaceChildren();
  return parts.join('');
}

function blockHtml(block: PmNode): string {
  let html = htmlOf.get(block);
  if (html === undefined) {
    holder ??= document.implementation.createHTMLDocument().createElement('div');
    const serializer = DOMSerializer.fromSchema(block.type.schema);
    holder.replaceChildren(serializer.serializeNode(block, { document: holder.ownerDocument }));
    html = holder.innerHTML;
    htmlOf.set(block, html);
  }
  return html;
}

/** Blocks serialised per task while a freshly loaded page is prepared. */
const BLOCKS_PER_TASK = 50;

/**
 * Serialises the blocks of a freshly loaded page a few at a time, between other work, so that the
 * first key typed in it costs no more than the others (the blocks it does not touch are the same
 * nodes). It begins after the frame that shows the page, which it would otherwise hold back.
 * Stops once `wanted` says the editor holds another page.
 */
export function preparePageHtml(doc: PmNode, wanted: () => boolean): void {
  let index = 0;
  const step = () => {
    if (!wanted()) return;
    const start = performance.now();
    const end = Math.min(index + BLOCKS_PER_TASK, doc.childCount);
    for (; index < end; index++) blockHtml(doc.child(index));
    holder?.replaceChildren();
    measurePhase('prepare', start);
    if (index < doc.childCount) setTimeout(step, 0);
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(step, 0));
  else setTimeout(step, 0);
}

/** The editor's character count: the text with blocks joined without separator, each leaf one character. */
export function pageCharacters(doc: PmNode): number {
  let total = 0;
  doc.forEach((block) => (total += blockCharacters(block)));
  return total;
}

/** The characters of each block, kept for `pageCharacters`: a page's blocks counted as they come in are not counted again. */
export function countBlockCharacters(blocks: Fragment): void {
  blocks.forEach(blockCharacters);
}

function blockCharacters(block: PmNode): number {
  let n = charactersOf.get(block);
  if (n === undefined) {
    n = block.isLeaf ? 1 : block.textBetween(0, block.content.size, undefined, ' ').length;
    charactersOf.set(block, n);
  }
  return n;
}
