// The icons of a fresh start in the real window: no icon on the screen waits blank for its font,
// neither on the first screen nor while the rest of the icon sets loads after it.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { makeHome, startShell, waitFor } from "./lib/shell-session.mjs";
import { screenshot } from "./lib/face-world.mjs";

// each icon font with the class its icons carry
const ICON_FONTS = [
  ["Material Icons", ".material-icons"],
  ["Material Design Icons", ".mdi"],
  ["Line Awesome Brands", ".lab"],
  ["Line Awesome Free", ".la, .las"],
];

describe("the icon fonts at a fresh start", () => {
  let shell;
  before(async () => {
    shell = await startShell({ home: makeHome() });
  });
  after(async () => {
    await shell?.close();
  });

  it("draws every icon shown with its font, from the first screen on", async () => {
    // every frame: an icon in the page whose font cannot draw yet (not come, or a face of it
    // loading anew) is blank on the screen
    await shell.execute(
      `window.__blank = [];
       const open = {};
       const look = () => {
         const now = Math.round(performance.now());
         for (const [family, icons] of arguments[0]) {
           if (document.querySelector(icons) && !document.fonts.check('24px "' + family + '"')) {
             if (!open[family]) window.__blank.push((open[family] = { family, from: now }));
             open[family].until = now;
           } else open[family] = null;
         }
         requestAnimationFrame(look);
       };
       look();
       return 1;`,
      [ICON_FONTS],
    );
    // the whole sets have come: a glyph no screen names is drawn by a rule
    await waitFor(
      "the whole icon sets",
      () =>
        shell.execute(`return [...document.styleSheets].some((s) => { try { return [...s.cssRules].some((r) => r.selectorText === '.mdi-abacus::before'); } catch { return false; } });`),
      { timeout: 30000 },
    );
    await waitFor("the icon fonts loaded", () => shell.execute("return document.fonts.status === 'loaded';"), { timeout: 30000 });
    const seen = await shell.execute(
      `return { blank: window.__blank, faces: [...document.fonts].filter((f) => arguments[0].includes(f.family.replace(/"/g, ''))).map((f) => f.family.replace(/"/g, '') + ' ' + f.weight) };`,
      [ICON_FONTS.map(([family]) => family)],
    );
    const shot = await screenshot(shell, "icons after the icon sets");
    assert.deepEqual(seen.blank, [], `icons shown blank (screenshot ${shot})`);
    // one face per family and weight: a second one is fetched and decoded anew
    assert.deepEqual(seen.faces, [...new Set(seen.faces)], `icon font faces (screenshot ${shot})`);
  });
});
