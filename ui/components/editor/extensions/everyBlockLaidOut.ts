// A very long page lays out every block in the shell. There each step that adds blocks costs the
// engine something for every block that skips layout already (a few seconds a step at 20,000
// blocks), which makes opening such a page far slower than laying out all of it; below this length
// skipping wins. A class on the editor's element, which the style sheet reads in the shell only.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';

export const EVERY_BLOCK_LAID_OUT_CLASS = 'every-block-laid-out';
/** The length of a page (about a million characters of text, some 1,300 blocks of 750) above which it does. */
export const EVERY_BLOCK_LAID_OUT_LENGTH = 1_000_000;

export const EveryBlockLaidOut = Extension.create({
  name: 'everyBlockLaidOut',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('everyBlockLaidOut'),
        props: {
          attributes: (state): Record<string, string> =>
            state.doc.content.size > EVERY_BLOCK_LAID_OUT_LENGTH ? { class: EVERY_BLOCK_LAID_OUT_CLASS } : {},
        },
      }),
    ];
  },
});
