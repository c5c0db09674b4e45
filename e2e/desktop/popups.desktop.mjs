// What pops up beside the writer's caret in the real window: the "Quick command..." bubble at the
// end of a line that reaches the editor column's edge, and the "$" completion of the settings'
// prompt editor, typed and asked for with Ctrl+Space.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  clickXPath,
  findWindow,
  screenshot,
  signInToFirstProject,
  standInsWithWindowManager,
  xdotool,
} from "./lib/face-world.mjs";

standInsWithWindowManager();

// Clicks the real pointer at the middle of the first shown element matching a selector.
async function pointAndClick(shell, windowId, selector, what = selector) {
  const at = await waitFor(what, () =>
    shell.execute(
      `const e = [...document.querySelectorAll(arguments[0])].find((e) => e.getBoundingClientRect().width > 0);
       e?.scrollIntoView({ block: 'center' });
       const r = e?.getBoundingClientRect();
       return r ? { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + Math.min(r.height / 2, 12)) } : null;`,
      [selector],
    ),
  );
  await xdotool("mousemove", "--window", windowId, at.x, at.y);
  await sleep(200);
  await xdotool("click", 1);
}

describe("pop-ups at the caret in the desktop window", () => {
  let shell;
  let windowId;
  before(async () => {
    shell = await startShell({ home: makeHome() });
    windowId = await findWindow();
    await signInToFirstProject(shell, "popups@example.com", "Pop-ups");
  });
  after(async () => {
    await shell?.close();
  });

  it('keeps the "Quick command..." bubble inside the editor column and off the line being written', async () => {
    await clickXPath(shell, "//*[@id='files']//*[@data-file-id][contains(normalize-space(.), 'Chapter 1')]", "the page Chapter 1");
    await waitFor("the editor's focus", async () => {
      await pointAndClick(shell, windowId, ".tiptap", "the editor");
      await xdotool("windowfocus", "--sync", windowId);
      await sleep(200);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    await xdotool("key", "ctrl+End");
    await xdotool("key", "Return");
    // words until the caret stands near the column's right edge
    for (let i = 0; i < 40; i++) {
      const room = await shell.execute(`
        const column = document.querySelector('.splitter-main').getBoundingClientRect();
        const caret = window.getSelection().getRangeAt(0).getBoundingClientRect();
        return column.right - caret.right;`);
      if (room < 150) break;
      const text = () => shell.execute("return document.querySelector('.tiptap').textContent;");
      const typedInto = await text();
      await xdotool("type", "--delay", 10, "lantern ");
      // on a loaded machine the keys reach the page late: the caret is measured again once they
      // are in, or the loop types on and the surplus lands in whatever has the focus next
      await waitFor("the typed word in the page", async () => {
        const seen = await text();
        await sleep(400);
        return seen !== typedInto && seen === (await text());
      });
    }
    await sleep(800);
    const seen = await waitFor('the "Quick command..." bubble', () =>
      shell.execute(`
        const button = [...document.querySelectorAll('.floating-menu button')].find((b) => b.innerText.includes('Quick command...'));
        if (!button || button.getBoundingClientRect().width === 0) return null;
        const menu = button.closest('.floating-menu').getBoundingClientRect();
        const column = document.querySelector('.splitter-main').getBoundingClientRect();
        const caret = window.getSelection().getRangeAt(0).getBoundingClientRect();
        const box = (r) => ({ left: Math.round(r.left), right: Math.round(r.right), top: Math.round(r.top), bottom: Math.round(r.bottom) });
        return { menu: box(menu), column: box(column), caret: box(caret) };`),
    );
    const shot = await screenshot(shell, "quick command bubble");
    const { menu, column, caret } = seen;
    const where = `${JSON.stringify(seen)} (screenshot ${shot})`;
    assert.ok(menu.left >= column.left && menu.right <= column.right, `the bubble leaves the column: ${where}`);
    assert.ok(menu.top >= caret.bottom || menu.bottom <= caret.top, `the bubble covers the line being written: ${where}`);
  });

  // one letter after the "$" is enough to open the list
  it("offers the placeholders in the settings' prompt editor on typing \"$s\" and on Ctrl+Space", async () => {
    await clickXPath(shell, "//*[@id='settingsButton']", "the Settings button");
    const card = "//*[contains(@class, 'prompt-settings-item')][.//*[contains(@class, 'prompt-settings-title')][normalize-space(.)='Rewrite']]";
    await clickXPath(shell, `${card}//button[contains(@class, 'prompt-expand')]`, "the settings of the prompt Rewrite");
    await clickXPath(shell, `${card}//*[contains(concat(' ', @class, ' '), ' q-tab ')][contains(normalize-space(.), 'AI Settings')]`, "its AI settings tab");
    const field = ".prompt-settings-item .q-tab-panel .prompt-template-field .cm-content";
    await waitFor("the prompt editor's focus", async () => {
      await pointAndClick(shell, windowId, field, "the user prompt editor");
      await sleep(300);
      return shell.execute("return !!document.activeElement?.closest('.cm-editor');");
    }).catch(async (error) => {
      throw new Error(`${error.message}; screenshot ${await screenshot(shell, "no prompt editor")}`);
    });
    await xdotool("key", "ctrl+End");
    // the list as the writer sees it: on top at its own place, within the window
    const shownList = () =>
      shell.execute(`
        const list = document.querySelector('.cm-tooltip-autocomplete');
        if (!list) return null;
        const r = list.getBoundingClientRect();
        const top = document.elementFromPoint(r.left + Math.min(r.width / 2, 30), r.top + 10);
        if (r.width === 0 || !list.contains(top) || r.bottom > window.innerHeight || r.right > window.innerWidth) return null;
        return [...list.querySelectorAll('li .cm-completionLabel')].map((label) => label.innerText.trim());`);

    // where the list is when the writer cannot see it
    const listState = () =>
      shell.execute(`
        const list = document.querySelector('.cm-tooltip-autocomplete');
        if (!list) return 'no list';
        const r = list.getBoundingClientRect();
        const moved = [];
        for (let e = list.parentElement; e; e = e.parentElement) {
          const style = getComputedStyle(e);
          if (style.transform !== 'none' || style.willChange.includes('transform') || style.filter !== 'none' || style.contain !== 'none')
            moved.push(e.className + ' ' + style.transform + ' ' + style.willChange + ' ' + style.contain);
        }
        return JSON.stringify({ style: list.style.cssText, rect: [r.left, r.top, r.width, r.height], moved });`);
    await xdotool("type", "--delay", 60, " $s");
    const typed = await waitFor('the list for "$s"', shownList).catch(async (error) => {
      throw new Error(`${error.message}; ${await listState()}; screenshot ${await screenshot(shell, "no list for s")}`);
    });
    await screenshot(shell, "list for s");
    assert.ok(typed.includes("$selection"), typed.join());
    await xdotool("key", "Escape");
    await waitFor("the list to close", async () => (await shownList()) === null);

    await xdotool("key", "space");
    await xdotool("key", "ctrl+space");
    const asked = await waitFor("the list for Ctrl+Space", shownList).catch(async (error) => {
      throw new Error(`${error.message}; ${await listState()}; screenshot ${await screenshot(shell, "no list for ctrl space")}`);
    });
    await screenshot(shell, "list for ctrl space");
    for (const entry of ["$input", "$context", "$selection", "$chat", "WritingStyle"]) assert.ok(asked.includes(entry), `${entry} not in ${asked.join()}`);
    // the placeholders first, then the variables, whatever the engine's collation
    assert.ok(asked.indexOf("$input") < asked.indexOf("WritingStyle"), asked.join());
  });
});
