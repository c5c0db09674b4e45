// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../editorExtensions';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
  document.documentElement.classList.remove('desktop-shell');
});

function shellEditor(content: string, opening = () => false): Editor {
  document.documentElement.classList.add('desktop-shell');
  editor = new Editor({ element: document.createElement('div'), content, extensions: createEditorExtensions(() => '', opening) });
  return editor;
}

/** A key as the engine sends it; true when the editor took it (the engine then types nothing). */
function press(e: Editor, key: string, init: KeyboardEventInit = {}): boolean {
  const event = new KeyboardEvent('keypress', { key, charCode: key.charCodeAt(0), bubbles: true, cancelable: true, ...init });
  e.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('characters typed at the caret in the shell', () => {
  it.each([
    { what: 'a plain line', content: '<p>the tide</p>', at: 9, keys: ' ran', html: '<p>the tide ran</p>' },
    { what: 'at the end of a bold word', content: '<p>the <strong>tide</strong></p>', at: 9, keys: 's', html: '<p>the <strong>tides</strong></p>' },
    // links made of addresses grow with the word typed on at their end
    { what: 'at the end of a link', content: '<p><a href="https://example.com">site</a></p>', at: 5, keys: 's', html: '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.com">sites</a></p>' },
    { what: 'a character beyond what one char code holds', content: '<p>calm</p>', at: 5, keys: ' 🙂', html: '<p>calm 🙂</p>' },
    // the editor's input rules see each character: "# " at a line's start makes a heading
    { what: 'an input rule', content: '<p>Storm</p>', at: 1, keys: '# ', html: '<h1>Storm</h1>' },
  ])('go into the page as typed: $what', ({ content, at, keys, html }) => {
    const e = shellEditor(content);
    e.commands.setTextSelection(at);
    for (const key of keys) expect(press(e, key)).toBe(true);
    expect(e.getHTML()).toBe(html);
  });

  it('take a mark switched on at the caret, and are undone as one step with the keys around them', () => {
    const e = shellEditor('<p>calm</p>');
    e.commands.setTextSelection(5);
    e.commands.toggleBold();
    for (const key of ' sea') press(e, key);
    expect(e.getHTML()).toBe('<p>calm<strong> sea</strong></p>');
    e.commands.undo();
    expect(e.getHTML()).toBe('<p>calm</p>');
  });

  it('are left to the engine for input methods, shortcuts, a selection and outside the shell', () => {
    const e = shellEditor('<p>calm</p>');
    e.commands.setTextSelection(5);
    expect(press(e, 'x', { isComposing: true })).toBe(false);
    expect(press(e, 'z', { ctrlKey: true })).toBe(false);
    expect(press(e, 'a', { altKey: true })).toBe(false);
    expect(press(e, 'Dead', { charCode: 180 })).toBe(false);
    e.commands.setTextSelection({ from: 1, to: 3 });
    expect(press(e, 'p')).toBe(false);
    document.documentElement.classList.remove('desktop-shell');
    e.commands.setTextSelection(5);
    expect(press(e, 'y')).toBe(false);
    expect(e.getHTML()).toBe('<p>calm</p>');
  });

  it('are refused while a long page is still opening', () => {
    const e = shellEditor('<p>first piece</p>', () => true);
    e.commands.setTextSelection(6);
    press(e, 'x');
    expect(e.getHTML()).toBe('<p>first piece</p>');
  });
});
