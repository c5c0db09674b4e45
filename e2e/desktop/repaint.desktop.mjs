// What the writer sees after a dialog and a theme switch: the window shows the change at once,
// without another click (screenshots of the real window compared). Typing redraws the text it
// changes, not the panels beside it, which nothing changed, and the menus at the caret and the
// selection coming and going, a button taking the focus from a selection, the selection menu's AI
// prompts opening, the prompt selector opening, the first frame of a modal dialog (the settings, the
// hub), or a tooltip going away, do not redraw the whole window (the areas the X server saw drawn).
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
  findElement,
  findWindow,
  focusEditor,
  redrawnAreas,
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

// whether two rectangles of the window share any point
const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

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

  it("redraws neither the page tree nor the side buttons while the writer types", async () => {
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    await focusEditor(shell, editor, windowId);
    await shell.execute("document.querySelector('.tiptap').editor.commands.focus('end');");
    await xdotool("type", "--delay", 40, " And");
    await sleep(500);
    // the open page's row shows it unsaved and then saved (every few seconds): the frame of such
    // a change may span the rows between it and the text, and the text's column down to the foot
    const { rows, open } = await shell.execute(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { what: e.textContent.trim(), x: r.left, y: r.top, width: r.width, height: r.height }; };
      const open = document.querySelector('#files .bg-file-list-selected');
      window.openRowChanges = 0;
      new MutationObserver(() => window.openRowChanges++).observe(open, { subtree: true, childList: true, characterData: true });
      return { rows: [...document.querySelectorAll('#files [data-file-id]')].filter((row) => row !== open).map(box), open: box(open) };`);
    const buttons = await shell.execute("const r = document.querySelector('#variables').getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };");
    assert.ok(rows.length >= 2, `the tree shows other pages: ${JSON.stringify(rows)}`);
    const areas = await redrawnAreas(windowId, () => xdotool("type", "--delay", 150, " the zebras slept"));
    const openRowChanges = await shell.execute("return window.openRowChanges;");
    assert.ok(areas.some((a) => a.width * a.height > 20), "typing redrew nothing");
    const overButtons = areas.filter((area) => overlaps(area, buttons));
    assert.ok(
      overButtons.length <= openRowChanges && overButtons.every((area) => overlaps(area, open)),
      `the side buttons were drawn anew, with ${openRowChanges} changes of the open row: ${JSON.stringify(overButtons.slice(0, 3))}`,
    );
    const overRows = areas.filter((area) => rows.some((row) => overlaps(area, row)));
    assert.ok(overRows.length <= openRowChanges, `${overRows.length} redraws over the other rows with ${openRowChanges} changes of the open one: ${JSON.stringify(overRows.slice(0, 3))}`);
  });

  it("does not redraw the whole window as the writer selects words and lets them go", async () => {
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    await focusEditor(shell, editor, windowId);
    await shell.execute("document.querySelector('.tiptap').editor.commands.focus('end');");
    await sleep(500);
    // far from the line and its menus: the side buttons, and the AI panel below its first results
    const panels = await shell.execute(`
      const box = (id, from = 0) => { const r = document.querySelector(id).getBoundingClientRect(); return { what: id, x: r.left, y: r.top + from, width: r.width, height: r.height - from }; };
      return [box('#variables'), box('#rightPanel', 300)];`);
    const menus = () => shell.execute("return [...document.querySelectorAll('.ai-editor-menu')].filter((m) => m.isConnected && m.offsetWidth).map((m) => m.className);");
    const areas = await redrawnAreas(windowId, async () => {
      await xdotool("key", "shift+Home");
      await waitFor("the selection's menu", async () => (await menus()).some((m) => m.includes("bubble-menu")));
      await sleep(300);
      await xdotool("key", "End");
      await waitFor("the caret's menu", async () => (await menus()).some((m) => m.includes("floating-menu")));
    });
    assert.ok(areas.length > 0, "nothing was redrawn");
    const redrawn = panels.filter((panel) => areas.some((area) => overlaps(area, panel))).map((panel) => panel.what);
    assert.deepEqual(redrawn, [], `areas drawn: ${JSON.stringify(areas.slice(0, 4))}`);
  });

  it("lets the focus go from a selection to a button without redrawing the page tree, and the selection holds when it comes back", async () => {
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    await focusEditor(shell, editor, windowId);
    await shell.execute("document.querySelector('.tiptap').editor.commands.focus('end');");
    await xdotool("key", "shift+Home");
    await sleep(500);
    const before = await shell.execute(`
      const { state } = document.querySelector('.tiptap').editor;
      const { from, to, $from } = state.selection;
      return { selected: state.doc.textBetween(from, to), line: $from.parent.textContent, at: from - $from.start() };`);
    assert.ok(before.selected.length > 0, "the line is selected");
    const rows = await shell.execute(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { what: e.textContent.trim().slice(0, 20), x: r.left, y: r.top, width: r.width, height: r.height }; };
      return [...document.querySelectorAll('#files [data-file-id]')].map(box);`);
    const button = await shell.execute("const r = document.querySelector('#variables').getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + 20) };");
    await xdotool("mousemove", "--window", windowId, button.x, button.y);
    await sleep(800);
    // the press takes the focus to the button; it is let go away from it, so that nothing opens
    const areas = await redrawnAreas(windowId, () => xdotool("mousedown", 1));
    const focused = await shell.execute("return !!document.activeElement?.closest('#variables button');");
    await xdotool("mousemove", "--window", windowId, button.x, 20);
    await xdotool("mouseup", 1);
    assert.ok(focused, "the button took the focus");
    const over = areas.filter((area) => rows.some((row) => overlaps(area, row)));
    assert.deepEqual(over, [], `areas drawn over ${rows.filter((row) => over.some((area) => overlaps(area, row))).map((row) => row.what)}`);
    // given back as a dialog gives it back: a key typed then takes the place of the selected words
    await shell.execute("document.querySelector('.tiptap').focus();");
    await sleep(300);
    await xdotool("type", "Q");
    const line = await waitFor("the line typed over", () =>
      shell.execute("const { state } = document.querySelector('.tiptap').editor; const t = state.selection.$from.parent.textContent; return t !== arguments[0] ? t : null;", [before.line]),
    );
    assert.equal(line, before.line.slice(0, before.at) + "Q" + before.line.slice(before.at + before.selected.length));
    // the page's row shows it unsaved until it is saved: that change is not left to the next case's frames
    await waitFor("the page saved", () => shell.execute("return ![...document.querySelectorAll('#files [data-file-id]')].some((row) => row.textContent.includes('*'));"), { timeout: 30000 });
  });

  it("opens the selection menu's AI prompts without redrawing the page tree and the side buttons", async () => {
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    await focusEditor(shell, editor, windowId);
    await shell.execute("document.querySelector('.tiptap').editor.commands.focus('end');");
    await xdotool("key", "shift+Home");
    const button = await waitFor("the selection menu's AI button", () =>
      shell.execute(`
        const b = document.querySelector('.bubble-menu .q-btn .mdi-creation-outline')?.closest('.q-btn');
        const r = b?.getBoundingClientRect();
        return r?.width ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`),
    );
    await sleep(500);
    // the pop-up opens at the menu, in the middle of the window: the tree and the buttons below it are far from both
    const panels = await shell.execute(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { what: e.textContent.trim().slice(0, 20), x: r.left, y: r.top, width: r.width, height: r.height }; };
      return [...document.querySelectorAll('#files [data-file-id]'), document.querySelector('#variables')].map(box);`);
    // the pointer comes to rest on the button and presses it first (its tooltip, the page giving up
    // the focus): what is watched is the pop-up opening as the button is let go
    await xdotool("mousemove", "--window", windowId, button.x, button.y);
    await sleep(1000);
    await xdotool("mousedown", 1);
    await sleep(500);
    const areas = await redrawnAreas(windowId, async () => {
      await xdotool("mouseup", 1);
      await waitFor("the AI prompts", () => shell.execute("return !!document.querySelector('.ai-menu-popup #promptSelectorCategories')?.offsetParent;"));
    });
    const popUp = await shell.execute("const r = document.querySelector('.ai-menu-popup').getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };");
    await xdotool("key", "Escape");
    await waitFor("the AI prompts closed", () => shell.execute("return !document.querySelector('.ai-menu-popup');"));
    // the frames of the opening, before the button's tooltip has faded out (it takes 300 ms) and goes;
    // from the first frame after the release, which comes late on a busy machine
    const opening = areas.filter((area) => area.t < (areas[0]?.t ?? 0) + 300);
    assert.ok(opening.some((area) => overlaps(area, popUp)), `the pop-up was not drawn: ${JSON.stringify(areas.slice(0, 4))}`);
    const over = opening.filter((area) => panels.some((panel) => overlaps(area, panel)));
    assert.deepEqual(over, [], `areas drawn over ${panels.filter((panel) => over.some((area) => overlaps(area, panel))).map((panel) => panel.what)}`);
  });

  it("opens the prompt selector at the window's foot without redrawing the page tree above the text", async () => {
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    await focusEditor(shell, editor, windowId);
    await sleep(500);
    // the caret's line gives up its menu and the focus as the selector opens: the rows above the
    // text are far from both
    const rows = await shell.execute(`
      const top = document.querySelector('.tiptap').getBoundingClientRect().top;
      const box = (e) => { const r = e.getBoundingClientRect(); return { what: e.textContent.trim().slice(0, 20), x: r.left, y: r.top, width: r.width, height: r.height }; };
      return [...document.querySelectorAll('#files [data-file-id]')].map(box).filter((row) => row.y + row.height <= top);`);
    assert.ok(rows.length >= 2, `the tree shows rows above the text: ${JSON.stringify(rows)}`);
    // the dialog's own element is fixed (no offset parent): its card is what shows
    const card = () =>
      shell.execute(`
        const c = [...document.querySelectorAll('.prompt-selector-dialog')].find((e) => e.offsetParent !== null && e.textContent.includes('Prompt selector'));
        const r = c?.getBoundingClientRect();
        return r ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`);
    const areas = await redrawnAreas(windowId, async () => {
      await xdotool("key", "alt+p");
      await waitFor("the prompt selector", card);
    });
    // where it rests once it has slid up
    await sleep(500);
    const shown = await card();
    await clickXPath(shell, "//*[contains(@class, 'prompt-selector-dialog')]//button[@aria-label='Close']", "the prompt selector's Close button");
    await waitFor("the prompt selector closed", () => shell.execute("return !document.querySelector('.prompt-selector-dialog');"));
    assert.ok(areas.some((area) => overlaps(area, shown)), `the prompt selector was not drawn: ${JSON.stringify(areas.slice(0, 4))}`);
    const over = areas.filter((area) => rows.some((row) => overlaps(area, row)));
    assert.deepEqual(over, [], `areas drawn over ${rows.filter((row) => over.some((area) => overlaps(area, row))).map((row) => row.what)}`);
  });

  // the frame that adds a modal dialog shows nothing of it yet (its backdrop and card start their
  // fades from nothing), so it has no need to draw the window
  for (const [name, button, card] of [
    ["the settings", "#settingsButton", ".app-settings"],
    ["the hub", "#hubButton", ".prompt-marketplace"],
  ]) {
    it(`opens ${name} with a first frame that does not redraw the page tree and the side buttons`, async () => {
      // the engine draws a selection left in a page without the focus again in the dialog's first
      // frame, whose area then spans from it to the button: what is watched is the dialog's own
      await shell.execute("document.activeElement?.blur(); getSelection().removeAllRanges();");
      await sleep(500);
      // the button itself shows its dialog open: the strip that holds it is left out
      const panels = await shell.execute(`
        const box = (e) => { const r = e.getBoundingClientRect(); return { what: e.textContent.trim().slice(0, 20), x: r.left, y: r.top, width: r.width, height: r.height }; };
        const button = document.querySelector(arguments[0]);
        return [...document.querySelectorAll('#files [data-file-id]'), document.querySelector('#variables')].filter((e) => !e.contains(button)).map(box);`, [button]);
      assert.ok(panels.length >= 2, `the tree and the side buttons: ${JSON.stringify(panels)}`);
      // from the frame that adds the dialog's boxes: the one after it is held back by 1.5 s, so what
      // was drawn between the two is that frame
      let began = 0;
      const areas = await redrawnAreas(
        windowId,
        async () => {
          began = Date.now();
          await shell.execute(`
            const hold = () => { window.heldAt = Date.now(); const end = performance.now() + 1500; while (performance.now() < end); };
            const added = new MutationObserver(() => {
              if (!document.querySelector(arguments[1])) return;
              added.disconnect();
              window.addedAt = Date.now();
              requestAnimationFrame(() => requestAnimationFrame(hold));
            });
            added.observe(document.body, { childList: true, subtree: true });
            // at the button's middle, as the pointer would: a click at the window's corner starts
            // the button's ripple from there, across the page tree
            const pressed = document.querySelector(arguments[0]);
            const at = pressed.getBoundingClientRect();
            pressed.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window, detail: 1, clientX: at.left + at.width / 2, clientY: at.top + at.height / 2 }));`, [button, card]);
          await waitFor("the frame after the dialog's first", () => shell.execute("return window.heldAt ?? null;"));
        },
        { settle: 0 },
      );
      const { addedAt, heldAt } = await shell.execute("const at = { addedAt: window.addedAt, heldAt: window.heldAt }; delete window.addedAt; delete window.heldAt; return at;");
      const first = areas.filter((area) => began + area.t >= addedAt && began + area.t < heldAt + 500);
      await waitFor(`${name} shown`, () => shell.execute("return !!document.querySelector(arguments[0])?.offsetParent;", [card]));
      await sleep(800);
      const shown = await shell.execute("return getComputedStyle(document.querySelector('.q-dialog__backdrop')).opacity;");
      await xdotool("key", "Escape");
      await waitFor(`${name} closed`, () => shell.execute("return !document.querySelector(arguments[0]);", [card]));
      assert.equal(shown, "1", "the backdrop did not fade in");
      const over = first.filter((area) => panels.some((panel) => overlaps(area, panel)));
      assert.deepEqual(over, [], `areas drawn over ${panels.filter((panel) => over.some((area) => overlaps(area, panel))).map((panel) => panel.what)}`);
    });
  }

  it("lets a button's tooltip go without redrawing the page tree and the side buttons", async () => {
    const button = await shell.execute(
      "const r = document.querySelector('button[aria-label=\"Feedback\"]').getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), bottom: Math.round(r.bottom) };",
    );
    const tooltip = "const t = [...document.querySelectorAll('.q-tooltip')].find((e) => e.textContent.includes('Feedback'));";
    await xdotool("mousemove", "--window", windowId, button.x, button.y);
    const shown = await waitFor("the Feedback tooltip", () =>
      shell.execute(`${tooltip} const r = t?.getBoundingClientRect(); return r?.width && getComputedStyle(t).opacity === '1' ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`),
    );
    const panels = await shell.execute(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { what: e.textContent.trim().slice(0, 20), x: r.left, y: r.top, width: r.width, height: r.height }; };
      return [...document.querySelectorAll('#files [data-file-id]'), document.querySelector('#variables')].map(box);`);
    const far = panels.filter((panel) => !overlaps(panel, shown));
    assert.ok(far.length >= 2, `the tree and the side buttons lie under the tooltip: ${JSON.stringify(panels)}`);
    // the pointer leaves to just below the button; the tooltip fades out and is taken away
    const areas = await redrawnAreas(windowId, async () => {
      await xdotool("mousemove", "--window", windowId, button.x, button.bottom + 40);
      await waitFor("the tooltip gone", () => shell.execute(`${tooltip} return !t;`));
    });
    assert.ok(areas.some((area) => overlaps(area, shown)), `the tooltip's fading was not drawn: ${JSON.stringify(areas.slice(0, 4))}`);
    const over = areas.filter((area) => far.some((panel) => overlaps(area, panel)));
    assert.deepEqual(over, [], `areas drawn over ${far.filter((panel) => over.some((area) => overlaps(area, panel))).map((panel) => panel.what)}`);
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
