// Build step: the icon fonts' style sheets hold one rule per glyph (about 7,500 for the two sets),
// which the web view parses before the first screen. The first screen gets only the glyphs the
// application names in its sources; the whole sheets follow once it is shown.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

/** Icon class names (such as "mdi-sync" or "la-google") written anywhere in the text. */
export function iconNamesIn(text: string): Set<string> {
  return new Set(text.match(/(?<![\w-])(?:mdi|la)-[a-z0-9]+(?:-[a-z0-9]+)*/g) ?? []);
}

/** The top-level rules of a style sheet, each with its selector text (empty for an at-rule block's body). */
export function splitRules(css: string): { selector: string; text: string }[] {
  const rules: { selector: string; text: string }[] = [];
  let depth = 0;
  let start = 0;
  let quote: string | null = null;
  for (let i = 0; i < css.length; i++) {
    const c = css[i];
    if (quote) {
      if (c === '\\') i++;
      else if (c === quote) quote = null;
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    else if (c === '/' && css[i + 1] === '*') {
      const end = css.indexOf('*/', i + 2);
      i = end < 0 ? css.length : end + 1;
    } else if (c === '{') depth++;
    else if (c === '}' && --depth === 0) {
      const text = css.slice(start, i + 1).trim();
      rules.push({ selector: text.slice(0, text.indexOf('{')).replace(/\/\*[\s\S]*?\*\//g, '').trim(), text });
      start = i + 1;
    }
  }
  return rules;
}

// a rule that only draws one glyph: ".mdi-sync::before { content: "\F04E6"; }"; a modifier such
// as ".mdi-spin:before" has the same selector form but another body
const GLYPH_SELECTOR = /^\.((?:mdi|la)-[a-z0-9-]+)::?before$/;
const GLYPH_BODY = /^\{\s*content:\s*("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*');?\s*\}$/;

/**
 * The sheet without the glyph rules of icons that are not named: at-rules (fonts, animations)
 * and every rule that is not a bare glyph rule (sizes, spins, the base classes) stay.
 */
export function keepNamedIcons(css: string, named: Set<string>): string {
  const kept = splitRules(css).filter(({ selector, text }) => {
    if (selector.startsWith('@') || !GLYPH_BODY.test(text.slice(text.indexOf('{')))) return true;
    const glyphs = selector.split(',').map((s) => GLYPH_SELECTOR.exec(s.trim())?.[1]);
    if (glyphs.some((g) => g === undefined)) return true;
    return glyphs.some((g) => named.has(g as string));
  });
  return kept.map((r) => r.text).join('\n');
}

/**
 * The sheet of one icon set of the component pack's extras, cut to the named glyphs, with its
 * font addresses made package addresses so the bundler finds the fonts from any module.
 */
export function firstScreenSheet(extras: string, set: string, named: Set<string>): string {
  const css = readFileSync(join(extras, set, `${set}.css`), 'utf8');
  return keepNamedIcons(css, named).replace(/url\((["']?)\.\//g, `url($1@quasar/extras/${set}/`);
}

/**
 * The whole sheet of one icon set without its font faces, for after the first screen: the first
 * screen's sheet has declared them, and a second face of a family is fetched and decoded anew,
 * its icons blank meanwhile.
 */
export function wholeSheetWithoutFonts(extras: string, set: string): string {
  const css = readFileSync(join(extras, set, `${set}.css`), 'utf8');
  return splitRules(css)
    .filter(({ selector }) => !selector.startsWith('@font-face'))
    .map((r) => r.text)
    .join('\n');
}

/** Every icon name in the application's sources (tests left out). */
export function iconNamesInSources(root: string): Set<string> {
  const names = new Set<string>();
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir)) {
      const path = join(dir, entry);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.(vue|ts)$/.test(entry) && !/\.test\.ts$/.test(entry)) {
        for (const name of iconNamesIn(readFileSync(path, 'utf8'))) names.add(name);
      }
    }
  };
  walk(root);
  return names;
}
