// What the writer sees after a dialog and a theme switch: the window shows the change at once,
// without another click (screenshots of the real window compared).
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  answerGtkDialog,
  clickXPath,
  createProject,
  darkShare,
  findWindow,
  startDefaultStandIns,
  untilPresent,
  xdotool,
} from "./lib/face-world.mjs";

let standIns;
before(async () => {
  standIns = await startDefaultStandIns();
});
after(async () => {
  await standIns?.stop();
});

describe("repaints of the desktop window", () => {
  let shell;
  let windowId;
  let home;
  before(async () => {
    home = makeHome();
    shell = await startShell({ home });
    windowId = await findWindow();
    await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
    await createProject(shell, "Repaint");
    await answerGtkDialog("Save File", join(home, "repaint.tolva"));
    await waitFor("the page editor", () => shell.execute("return !!document.querySelector('.tiptap');"));
  });
  after(async () => {
    await shell?.close();
  });

  it("shows the paragraph just typed after the save dialog of a download", async () => {
    const at = await shell.execute(
      "const r = document.querySelector('.tiptap').getBoundingClientRect(); return { x: Math.round(r.left + 30), y: Math.round(r.top + 12) };",
    );
    // the creator's dialog may still be fading out: click until the editor has the focus
    await waitFor("the editor's focus", async () => {
      await xdotool("mousemove", "--window", windowId, at.x, at.y);
      await xdotool("click", 1);
      await sleep(300);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    await xdotool("type", "--delay", 20, "Zebras wandered slowly across the moonlit plain");
    const line = await waitFor("the typed line", () =>
      shell.execute(`
        const p = [...document.querySelectorAll('.tiptap p')].find((e) => e.innerText.includes('moonlit plain'));
        if (!p) return null;
        const r = p.getBoundingClientRect();
        return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`),
    );
    await sleep(500);
    const typed = await darkShare(windowId, line);
    assert.ok(typed > 0.01, `the typed line shows no text (${typed})`);

    await shell.execute(`
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(['notes']));
      link.download = 'notes.txt';
      document.body.appendChild(link);
      link.click();
      link.remove();`);
    const target = join(home, "notes.txt");
    await answerGtkDialog("Save File", target);
    await waitFor("the saved download", () => existsSync(target));
    await sleep(800);
    const afterDialog = await darkShare(windowId, line);
    assert.ok(Math.abs(afterDialog - typed) < typed * 0.25, `the line changed from ${typed} to ${afterDialog} dark`);
  });

  it("shows a theme switch without another click", async () => {
    const area = await shell.execute(
      "const r = document.querySelector('#rightPanel').getBoundingClientRect(); return { x: Math.round(r.left + 10), y: Math.round(r.bottom - 200), width: Math.round(r.width - 20), height: 150 };",
    );
    const before = await darkShare(windowId, area);
    await clickXPath(shell, "//button[contains(., 'Guest')]", "the user menu");
    await clickXPath(shell, "//*[contains(@class,'q-item') and (contains(., 'Light Mode') or contains(., 'Dark Mode'))]", "the theme entry");
    // nothing else happens in the window: the new theme must show by itself
    await sleep(1500);
    const after = await darkShare(windowId, area);
    assert.ok(Math.abs(after - before) > 0.5, `the panel stayed ${before} dark, now ${after}`);
  });
});
