// Blocks far from the caret skip layout and paint until they come near the screen
// (content-visibility: auto), so that a key in a long page costs the blocks around it, not the
// page. The blocks around the caret are left out: the shell's WebKit leaves a block added under
// that rule unpainted for good, and the writer adds blocks where the caret is. One style element
// names the far blocks by position; it changes only when the caret has moved some blocks on.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';

/** Blocks on either side of the caret's block that are always laid out and painted. */
export const NEAR_BLOCKS = 40;
/** How far the caret moves from the block the rule was last written for before it is written again. */
const SLACK_BLOCKS = 10;

/** The CSS that lets the blocks far from the caret's block (0-based) skip, under `scope`. */
export function farBlocksCss(scope: string, caretBlock: number, near = NEAR_BLOCKS): string {
  const first = caretBlock + 1;
  const skip = 'content-visibility: auto; contain-intrinsic-size: auto 3em;';
  const selectors = [`${scope} > :nth-child(n+${first + near + 1})`];
  if (first - near - 1 >= 1) selectors.push(`${scope} > :nth-child(-n+${first - near - 1})`);
  return `${selectors.join(', ')} { ${skip} }`;
}

export function caretBlock(state: EditorState): number {
  return state.selection.$head.index(0);
}

export interface FarBlocksOptions {
  /** The selector of the editor's element the rule applies under. */
  scope: string;
}

export const farBlocksKey = new PluginKey('farBlocks');

export const FarBlocks = Extension.create<FarBlocksOptions>({
  name: 'farBlocks',

  addOptions() {
    return { scope: 'html.desktop-shell .text-editor-root .tiptap' };
  },

  addProseMirrorPlugins() {
    const { scope } = this.options;
    return [
      new Plugin({
        key: farBlocksKey,
        view(view) {
          const style = document.createElement('style');
          document.head.appendChild(style);
          let written = -Infinity;
          const write = (state: EditorState) => {
            const block = caretBlock(state);
            if (Math.abs(block - written) < SLACK_BLOCKS) return;
            written = block;
            style.textContent = farBlocksCss(scope, block);
          };
          write(view.state);
          return {
            update: (updated) => write(updated.state),
            destroy: () => style.remove(),
          };
        },
      }),
    ];
  },
});
