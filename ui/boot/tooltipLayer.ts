// Tooltips are put in a layer of their own that stays in the page. Quasar places each tooltip in a
// block of its own under the body and takes the block away once it has faded out: a block placed
// against the window, taken away, has the shell's web view (painting on the CPU) draw the whole
// window anew. Taken out of a lasting layer of no width, it has only its own area drawn.

export const TOOLTIP_LAYER_ID = 'tooltip-layer';
const TOOLTIP_BLOCK = /^q-portal--tooltip--/;

/** Moves each tooltip's block into the layer as it comes, before it is ever laid out. */
export function installTooltipLayer(doc: Document): MutationObserver {
  const layer = doc.createElement('div');
  layer.id = TOOLTIP_LAYER_ID;
  doc.body.appendChild(layer);
  const observer = new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes)
        if (
          node instanceof doc.defaultView!.HTMLElement &&
          TOOLTIP_BLOCK.test(node.id) &&
          node.parentElement === doc.body
        )
          layer.appendChild(node);
  });
  observer.observe(doc.body, { childList: true });
  return observer;
}
