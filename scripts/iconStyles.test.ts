import { describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { firstScreenSheet, iconNamesIn, keepNamedIcons, wholeSheetWithoutFonts } from './iconStyles';

const SHEET = `/* set v1 */
@font-face { font-family: "Icons"; src: url("./icons.woff2") format("woff2"); }
.mdi:before, .mdi-set { display: inline-block; }
.mdi-sync::before { content: "\\F04E6"; }
.mdi-close::before { content: "\\F0156"; }
.mdi-spin:before { animation: mdi-spin 2s infinite linear; }
.la-google:before, .la-google-alt:before { content: "}"; }
.la-lg { font-size: 1.33em; }
@keyframes mdi-spin { from { transform: rotate(0); } to { transform: rotate(359deg); } }
`;

describe('first-screen icon sheet', () => {
  it.each([
    ['a glyph named in a template', 'icon="mdi-sync"', ['mdi-sync']],
    ['two classes in one attribute', 'icon="lab la-google"', ['la-google']],
    ['a name inside a longer word is not a name', 'prefix-mdi-sync notmdi-close', []],
    ['names with several parts', "'mdi-file-account-outline'", ['mdi-file-account-outline']],
  ])('finds %s', (_what, text, names) => {
    expect([...iconNamesIn(text)]).toEqual(names);
  });

  it.each([
    ['keeps the named glyph and drops the others', ['mdi-sync'], ['.mdi-sync::before'], ['.mdi-close::before']],
    // the brace inside the string does not end the rule early
    ['keeps a rule of aliases whole when one of them is named', ['la-google-alt'], ['.la-google:before, .la-google-alt:before { content: "}"; }'], []],
    ['keeps fonts, base classes, modifiers and animations whatever is named', [], ['@font-face', '.mdi:before, .mdi-set', '.mdi-spin:before', '.la-lg', '@keyframes mdi-spin'], ['.mdi-sync::before']],
  ])('%s', (_what, named, kept, dropped) => {
    const out = keepNamedIcons(SHEET, new Set(named));
    for (const rule of kept) expect(out).toContain(rule);
    for (const rule of dropped) expect(out).not.toContain(rule);
  });

  it('points the fonts of a real set at its package, so any module can import the sheet', () => {
    const extras = fileURLToPath(new URL('../node_modules/@quasar/extras/exports', import.meta.url));
    const sheet = firstScreenSheet(extras, 'mdi-v7', new Set(['mdi-sync']));
    expect(sheet).toContain('url("@quasar/extras/mdi-v7/materialdesignicons-webfont.woff2")');
    expect(sheet).toContain('.mdi-sync::before');
    expect(sheet).not.toContain('.mdi-abacus::before');
  });

  it.each([
    ['mdi-v7', '.mdi-abacus::before'],
    ['line-awesome', '.la-google:before'],
  ])('gives the whole %s sheet after the first screen without a second face of its fonts', (set, glyph) => {
    const extras = fileURLToPath(new URL('../node_modules/@quasar/extras/exports', import.meta.url));
    const sheet = wholeSheetWithoutFonts(extras, set);
    expect(sheet).toContain(glyph);
    expect(sheet).not.toContain('@font-face');
    expect(sheet).not.toContain('url(');
  });
});
