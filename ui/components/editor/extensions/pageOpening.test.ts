// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor, createDocument } from '@tiptap/core';
import { Fragment } from '@tiptap/pm/model';
import { createEditorExtensions } from '../editorExtensions';
import { appendOpeningPiece } from './pageOpening';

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
    e.view.dispatch(appendOpeningPiece(e.state, Fragment.from(e.schema.nodes.paragraph.create(null, e.schema.text('second piece')))));
    expect(e.getHTML()).toBe('<p>first piece</p><p>second piece</p>');
    // turning a page of megabytes editable again would lay it all out at once
    expect(e.view.dom.getAttribute('contenteditable')).toBe('true');

    opening = false;
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    e.commands.insertContent(' typed');
    expect(e.getHTML()).toBe('<p>first piece</p><p>second piece typed</p>');
  });

  it('takes its pieces as the page is, as one read at once would: no link made of an address in them', () => {
    // a piece's first block ends in an address, as a line the writer has just typed would
    const pieces = ['<p>the lamp log is at https://example.com/log</p><p>and more</p>', '<p>see www.example.org</p><p>then the end</p>'];
    editor = new Editor({ element: document.createElement('div'), content: '<p>first piece</p>', extensions: createEditorExtensions(() => '', () => true) });
    const e = editor;
    for (const piece of pieces) e.view.dispatch(appendOpeningPiece(e.state, createDocument(piece, e.schema, e.options.parseOptions).content));
    expect(e.state.doc.toJSON()).toEqual(createDocument(`<p>first piece</p>${pieces.join('')}`, e.schema, e.options.parseOptions).toJSON());
    expect(e.can().undo()).toBe(false);
  });
});
