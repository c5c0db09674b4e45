// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from './editorExtensions';
import { pageCharacters, pageHtml } from './pageHtml';

const page = [
  '<h2>The <strong>keeper</strong></h2>',
  '<p>He climbed <em>the</em> stairs<br>at dusk, <a href="https://example.com">lamp</a> in hand.</p>',
  '<ul><li><p>oil</p></li><li><p>wick</p></li></ul>',
  '<hr>',
  '<blockquote class="user-message"><p>Light it.</p></blockquote>',
  '<pre><code>log 7</code></pre>',
  '<p></p>',
].join('');

describe("the page's HTML and characters, block by block", () => {
  it('are those of the whole editor, also after an edit', () => {
    const editor = new Editor({ content: page, extensions: createEditorExtensions(() => '') });
    try {
      expect(pageHtml(editor.state.doc)).toBe(editor.getHTML());
      expect(pageCharacters(editor.state.doc)).toBe(editor.storage.characterCount.characters());
      editor.commands.insertContentAt(3, 'old ');
      expect(pageHtml(editor.state.doc)).toBe(editor.getHTML());
      expect(pageCharacters(editor.state.doc)).toBe(editor.storage.characterCount.characters());
    } finally {
      editor.destroy();
    }
  });
});
