// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { ICON_CATALOGUE } from './iconCatalogue';
import { ICONS_PER_PAGE, searchIcons } from './iconSearch';
import { FILE_SETTING_ROWS, shownSetting } from './fileSettingsOptions';
import { editorAreaClasses, editorWidthClass, shouldAppendParagraph } from './editorLayout';
import { createEditorExtensions } from './editorExtensions';

describe('icon catalogue and search', () => {
  it('holds each name once, Material Design names first', () => {
    expect(new Set(ICON_CATALOGUE).size).toBe(ICON_CATALOGUE.length);
    expect(ICON_CATALOGUE[0]).toBe('mdi-file');
    const firstOther = ICON_CATALOGUE.findIndex((n) => !n.startsWith('mdi-'));
    expect(ICON_CATALOGUE[firstOther - 1]).toBe('mdi-weather-night');
    expect(ICON_CATALOGUE.at(-1)).toBe('quiz');
  });

  it('pages the whole catalogue by 48', () => {
    const pages = Math.ceil(ICON_CATALOGUE.length / ICONS_PER_PAGE);
    const last = searchIcons('', pages);
    expect(last.pages).toBe(pages);
    expect(last.icons).toHaveLength(ICON_CATALOGUE.length - (pages - 1) * ICONS_PER_PAGE);
    expect(searchIcons('', 1).icons).toEqual(ICON_CATALOGUE.slice(0, 48));
  });

  it.each([
    ['FILE', (r: ReturnType<typeof searchIcons>) => r.icons.includes('mdi-file') && r.icons.every((n) => n.includes('file'))],
    ['no-such-icon-name', (r: ReturnType<typeof searchIcons>) => r.matches === 0 && r.pages === 0],
  ])('searching %s', (needle, check) => {
    expect(check(searchIcons(needle, 1))).toBe(true);
  });
});

describe('page display settings', () => {
  it.each([
    [undefined, ['serif', 'medium', 'regular', 'regular']],
    [{ fontType: 'monospace', fontSize: 'large', editorType: 'condensed', windowWidth: 'fullwidth' }, ['monospace', 'large', 'condensed', 'fullwidth']],
    [{ fontType: 'comic', windowWidth: 'huge' }, ['serif', 'medium', 'regular', 'regular']],
  ])('shows %j as %j', (settings, expected) => {
    expect(FILE_SETTING_ROWS.map((row) => shownSetting(row, settings as never))).toEqual(expected);
  });

  it.each([
    [undefined, ['write-serif', 'write-medium', 'text-editor'], 'text-editor-width-regular'],
    [{ fontType: 'sans-serif', fontSize: 'large', editorType: 'condensed', windowWidth: 'extended' }, ['write-sans-serif', 'write-large', 'text-editor-condensed'], 'text-editor-width-extended'],
  ])('gives the editor area of %j its classes', (settings, expected, width) => {
    expect(editorAreaClasses(settings).slice(0, 3)).toEqual(expected);
    expect(editorAreaClasses(settings)).toContain('text-editor-height');
    expect(editorWidthClass(settings)).toBe(width);
  });
});

describe('clicking below the text', () => {
  it.each([
    ['<p></p>', true],
    ['<p>Some text</p>', true],
    ['<p>Some text</p><p></p>', false],
  ])('for %s adds a paragraph: %s', (html, expected) => {
    const editor = new Editor({ content: html, extensions: createEditorExtensions('') });
    expect(shouldAppendParagraph(editor.state.doc)).toBe(expected);
    editor.destroy();
  });
});
