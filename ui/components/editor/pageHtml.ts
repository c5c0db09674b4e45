// The open page's HTML and character count, block by block. A transaction keeps every top-level
// block it does not touch as the same node, so each block is serialised and counted once: a key
// pressed in a long page costs the block it lands in, not the page.
import { DOMSerializer, type Node as PmNode } from '@tiptap/pm/model';

const htmlOf = new WeakMap<PmNode, string>();
const charactersOf = new WeakMap<PmNode, number>();
let holder: HTMLElement | null = null;

/** The same text as the editor's `getHTML()`: the inner HTML of the serialised document. */
export function pageHtml(doc: PmNode): string {
  const serializer = DOMSerializer.fromSchema(doc.type.schema);
  holder ??= document.implementation.createHTMLDocument().createElement('div');
  const parts: string[] = [];
  doc.forEach((block) => {
    let html = htmlOf.get(block);
    if (html === undefined) {
      holder!.replaceChildren(serializer.serializeNode(block, { document: holder!.ownerDocument }));
      html = holder!.innerHTML;
      htmlOf.set(block, html);
    }
    parts.push(html);
  });
  holder.replaceChildren();
  return parts.join('');
}

/** The editor's character count: the text with blocks joined without separator, each leaf one character. */
export function pageCharacters(doc: PmNode): number {
  let total = 0;
  doc.forEach((block) => {
    let n = charactersOf.get(block);
    if (n === undefined) {
      n = block.isLeaf ? 1 : block.textBetween(0, block.content.size, undefined, ' ').length;
      charactersOf.set(block, n);
    }
    total += n;
  });
  return total;
}
