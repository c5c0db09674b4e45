// The icons of a fresh start in the real window: once the icon fonts have come, the icons stay
// drawn while the rest of the icon sets loads after the first screen.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { makeHome, startShell, waitFor } from "./lib/shell-session.mjs";
import { screenshot } from "./lib/face-world.mjs";

const ICON_FAMILIES = ["Material Design Icons", "Line Awesome Free"];

describe("the icon fonts at a fresh start", () => {
  let shell;
  before(async () => {
    shell = await startShell({ home: makeHome() });
  });
  after(async () => {
    await shell?.close();
  });

  it("keeps the icons drawn once their font has come", async () => {
    // every frame: a family that could draw its glyphs and then cannot (a face of it loading
    // anew) leaves its icons blank for that while
    await shell.execute(
      `window.__lost = [];
       const usable = {};
       const look = () => {
         for (const family of arguments[0]) {
           const now = document.fonts.check('24px "' + family + '"');
           if (usable[family] && !now) window.__lost.push(family + ' at ' + Math.round(performance.now()) + ' ms');
           usable[family] = usable[family] || now;
         }
         requestAnimationFrame(look);
       };
       look();
       return 1;`,
      [ICON_FAMILIES],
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
      `return { lost: window.__lost, faces: [...document.fonts].filter((f) => arguments[0].includes(f.family.replace(/"/g, ''))).map((f) => f.family.replace(/"/g, '') + ' ' + f.weight) };`,
      [ICON_FAMILIES],
    );
    const shot = await screenshot(shell, "icons after the icon sets");
    assert.deepEqual(seen.lost, [], `icons blank again after their font had come (screenshot ${shot})`);
    // one face per family and weight: a second one is fetched and decoded anew
    assert.deepEqual(seen.faces, [...new Set(seen.faces)], `icon font faces (screenshot ${shot})`);
  });
});
