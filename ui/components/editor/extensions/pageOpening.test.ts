// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../editorExtensions';
import { asOpeningPiece } from './pageOpening';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe('a page being opened', () => {
  it('refuses keys, commands and typing until it is all in, yet takes its own pieces, and stays editable to the engine', () => {
    let opening = true;
    editor = new Editor({ element: document.createElement('div'), content: '<p>first piece</p>', extensions: createEditorExtensions(() => '', () => opening) });
    const e = editor;
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    e.commands.insertContent(' typed');
    e.commands.toggleBold();
    e.commands.selectAll();
    e.commands.deleteSelection();
    const typed = new InputEvent('beforeinput', { inputType: 'insertText', data: 'x', cancelable: true, bubbles: true });
    e.view.dom.dispatchEvent(typed);
    expect(typed.defaultPrevented).toBe(true);
    e.view.dispatch(asOpeningPiece(e.state.tr.insert(e.state.doc.content.size, e.schema.nodes.paragraph.create(null, e.schema.text('second piece')))));
    expect(e.getHTML()).toBe('<p>first piece</p><p>second piece</p>');
    // turning a page of megabytes editable again would lay it all out at once
    expect(e.view.dom.getAttribute('contenteditable')).toBe('true');

    opening = false;
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    e.commands.insertContent(' typed');
    expect(e.getHTML()).toBe('<p>first piece</p><p>second piece typed</p>');
  });
});
