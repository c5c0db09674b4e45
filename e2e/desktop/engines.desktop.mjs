// The same screens in the desktop window and in Chromium, side by side at 1024×768: what the writer
// must read is drawn alike in both engines — a working button's label, a switch that is on, the
// entries of a page's menu, the selection while a menu of the editor is open. Both talk to the same
// stand-ins; each pair of screenshots is kept beside the runner's logs to be looked at.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";
import { tsImport } from "tsx/esm/api";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import { answerGtkDialog, clickButton, findWindow, openCreatorFinish, xdotool } from "./lib/face-world.mjs";

// the runner gives each desktop file a network namespace of its own (or runs one file at a time),
// which is what the browser harness asks before it takes the stand-ins' fixed ports
process.env.TOLVANE_E2E_NETNS ??= "1";
const { startHarness } = await tsImport("../lib/harness.ts", import.meta.url);
const { newWriter, signIn, selectPage, row, editor } = await tsImport("../lib/writer.ts", import.meta.url);

const run = promisify(execFile);
const shotDir = process.env.TOLVANE_DESKTOP_LOG ? dirname(process.env.TOLVANE_DESKTOP_LOG) : tmpdir();

// A box of the window in whole pixels.
const whole = (r) => ({ x: Math.round(r.x), y: Math.round(r.y), width: Math.max(1, Math.round(r.width)), height: Math.max(1, Math.round(r.height)) });

async function measure(file, box, format, prepare = []) {
  const { stdout } = await run("/usr/bin/convert", [
    file, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage", ...prepare, "-format", format, "info:",
  ]);
  return stdout.trim().split(/\s+/).map(Number);
}
// The share of pixels brighter than half (0 to 1) and the mean colour (0 to 255 each) of a box.
const lightShare = async (file, box) => (await measure(file, box, "%[fx:mean]", ["-colorspace", "gray", "-threshold", "50%"]))[0];
const meanColour = async (file, box) => (await measure(file, box, "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]")).map(Math.round);
const saturation = ([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b);

// The box of a word of the page editor, from its letters (a mark around it splits the text).
const WORD_BOX = `
  const walker = document.createTreeWalker(document.querySelector('.tiptap'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.textContent.indexOf(arguments[0]);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + arguments[0].length);
    const r = range.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }
  return null;`;
const wordBox = {
  browser: (page, word) => page.evaluate(`(function () {${WORD_BOX}})(${JSON.stringify(word)})`),
  shell: (shell, word) => shell.execute(WORD_BOX, [word]),
};

// Boxes of what is measured, found the same way in both engines (a function body run in the page).
const BOXES = `
  const box = (e) => { if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
  const textBox = (e) => { if (!e) return null; const range = document.createRange(); range.selectNodeContents(e); return box(range); };
  const byText = (selector, text) => [...document.querySelectorAll(selector)].find((e) => e.innerText.trim().includes(text));
  const thumb = box(byText('.q-toggle', 'Import recommended AI prompts')?.querySelector('.q-toggle__thumb'));
  const working = [...document.querySelectorAll('.q-dialog button')].find((b) => b.textContent.trim() === 'Create Project');
  return {
    // the middle of the switch's knob
    thumb: thumb && { x: thumb.x + thumb.width / 2 - 4, y: thumb.y + thumb.height / 2 - 4, width: 8, height: 8 },
    label: textBox(working?.querySelector('.block')),
    spinner: box(working?.querySelector('.q-spinner')),
    entry: textBox(byText('.q-menu .q-item', 'Rename')?.querySelector('.q-item__section--main')),
    popup: box(document.querySelector('.ai-menu-popup')),
  };`;

describe("the same screens in the desktop window and in Chromium", () => {
  let harness;
  let page;
  let shell;
  let windowId;
  const pairs = [];

  // The boxes once they stand still inside the window (dialogs slide and fade in), read twice
  // in a row alike.
  async function settled(read) {
    let last = null;
    const inside = (boxes) => Object.values(boxes).every((b) => !b || (b.x >= 0 && b.y >= 0 && b.x + b.width <= 1024 && b.y + b.height <= 768));
    return waitFor("the page to stand still", async () => {
      const boxes = JSON.stringify(await read());
      const still = boxes === last && inside(JSON.parse(boxes));
      last = boxes;
      return still ? JSON.parse(boxes) : null;
    }, { timeout: 30_000, interval: 400 }).catch((error) => {
      throw new Error(`${error.message}; the boxes: ${last}`);
    });
  }

  // The window as the screen shows it once `caughtUp` (file, boxes) says it shows the page's state:
  // a busy machine paints the shell's transitions seconds behind its page.
  async function shellShot(name, boxes, caughtUp) {
    for (let round = 0; ; round++) {
      const file = join(shotDir, `${Date.now()}-shell-${name}.png`);
      await run("/usr/bin/convert", [`x:${windowId}`, file]);
      if (round === 40 || (await caughtUp(file, boxes))) return file;
      await sleep(500);
    }
  }

  // Both windows as PNG files, with the boxes of what is measured in each.
  async function takePair(name, caughtUp) {
    const shellBoxes = await settled(() => shell.execute(BOXES)).catch(async (error) => {
      const frames = await shell.executeAsync("return await new Promise((r) => { let n = 0; const t = Date.now(); const f = () => (++n < 5 ? requestAnimationFrame(f) : r({ n, ms: Date.now() - t, seen: document.visibilityState })); requestAnimationFrame(f); setTimeout(() => r({ n, ms: Date.now() - t, seen: document.visibilityState }), 3000); });");
      throw new Error(`${error.message}; animation frames in the shell: ${JSON.stringify(frames)}`);
    });
    const shellFile = await shellShot(name, shellBoxes, caughtUp);
    const browserBoxes = await settled(() => page.evaluate(`(() => {${BOXES}})()`));
    const browserFile = join(shotDir, `${Date.now()}-chromium-${name}.png`);
    await page.screenshot({ path: browserFile });
    pairs.push(shellFile, browserFile);
    return { browser: { file: browserFile, boxes: browserBoxes }, shell: { file: shellFile, boxes: shellBoxes } };
  }
  // the screen shows something else than before in a box
  const changedFrom = (earlier, box) => async (file) => (await meanColour(file, box)).join() !== (await meanColour(earlier, box)).join();

  before(async () => {
    harness = await startHarness();
    ({ page } = await harness.openApp());
    await page.setViewportSize({ width: 1024, height: 768 });
    await signIn(page, await newWriter(harness));
    shell = await startShell({ home: makeHome() });
    windowId = await findWindow();
    await clickButton(shell, "Continue as guest");
    // a busy machine takes its time over the guest's first start
    await waitFor('"Logged in as guest"', () => shell.execute("return document.body.textContent.includes('Logged in as guest');"), { timeout: 120_000, interval: 500 });
  });
  after(async () => {
    if (pairs.length) console.log(`screenshots: ${pairs.join(" ")}`);
    await shell?.close();
    await harness?.stop();
  });

  it("draws a switch that is on in a colour, the same in both", async () => {
    await page.getByLabel("Enter Project Name...").fill("Harbour Lights");
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator(".template-card").getByText("Fiction", { exact: true }).click();
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("button", { name: "Skip" }).click();
    await openCreatorFinish(shell, "Harbour Lights");
    // the knob is drawn where the page has it
    const { browser, shell: desktop } = await takePair("switch", async (file, boxes) => boxes.thumb && (await meanColour(file, whole(boxes.thumb))).join() !== "255,255,255");
    const colours = [await meanColour(browser.file, whole(browser.boxes.thumb)), await meanColour(desktop.file, whole(desktop.boxes.thumb))];
    for (const colour of colours) assert.ok(saturation(colour) > 60, `the switch that is on is drawn grey: rgb(${colour}) (${JSON.stringify([browser.boxes.thumb, desktop.boxes.thumb])})`);
    assert.ok(colours[0].every((c, i) => Math.abs(c - colours[1][i]) < 25), `Chromium rgb(${colours[0]}), the shell rgb(${colours[1]})`);
  });

  it("keeps a working button's label readable, the same in both", async () => {
    // the creator first asks for the writer's projects: long enough to look at the button
    await harness.backend.script("Project/Projects", { delayMs: 8000 }, { delayMs: 8000 });
    const idle = join(shotDir, `${Date.now()}-shell-idle-button.png`);
    await run("/usr/bin/convert", [`x:${windowId}`, idle]);
    await page.getByRole("button", { name: "Create Project" }).click();
    await clickButton(shell, "Create Project");
    await waitFor("the spinner", async () => (await shell.execute(BOXES)).spinner);
    const { browser, shell: desktop } = await takePair("working-button", (file, boxes) => changedFrom(idle, whole(boxes.spinner))(file));
    const shares = [await lightShare(browser.file, whole(browser.boxes.label)), await lightShare(desktop.file, whole(desktop.boxes.label))];
    for (const share of shares) assert.ok(share > 0.08, `the working button shows no label (light share ${shares})`);
    assert.ok(Math.abs(shares[0] - shares[1]) < 0.5 * Math.max(...shares), `the label reads differently: Chromium ${shares[0]}, the shell ${shares[1]}`);

    // a guest's project is a local file, saved where the real save dialog is told
    await answerGtkDialog("Save File", join(shell.home, "harbour-lights.json"));
    await page.locator("#files [data-file-id]").first().waitFor({ timeout: 60_000 });
    await waitFor("the project tree in the shell", () =>
      shell.execute("return [...document.querySelectorAll('#files [data-file-id]')].some((r) => r.innerText.includes('Chapter 1'));"),
      { timeout: 60_000 },
    );
  });

  it("draws a page menu's entries as dark as Chromium does", async () => {
    await row(page, "Act 2").hover();
    await row(page, "Act 2").locator(".file-row-menu").click();
    // the tree may still settle after the project opens: the row is looked up and the pointer moved
    // onto it again at every try, coming from outside the row so that the engine sees it enter
    let tries = 0;
    await waitFor("the row's menu button", async () => {
      const act2 = await shell.execute(`
        const r = [...document.querySelectorAll('#files [data-file-id]')].find((e) => e.innerText.includes('Act 2')).getBoundingClientRect();
        return { x: Math.round(r.left + 40), y: Math.round(r.top + r.height / 2), below: Math.round(r.bottom + 200) };`);
      await xdotool("mousemove", "--window", windowId, act2.x, tries++ % 2 ? act2.below : act2.y + 1);
      await xdotool("mousemove", "--window", windowId, act2.x, act2.y);
      return shell.execute(`
        const r = [...document.querySelectorAll('#files [data-file-id]')].find((e) => e.innerText.includes('Act 2'));
        const b = r.querySelector('.file-row-menu');
        if (!b || !b.offsetWidth) return false;
        b.click();
        return true;`);
    }, { timeout: 30_000, interval: 500 });
    await page.locator(".q-menu .q-item", { hasText: "Rename" }).waitFor();
    await waitFor("the menu in the shell", () => shell.execute("return !!document.querySelector('.q-menu .q-item');"));
    const { browser, shell: desktop } = await takePair("row-menu", async (file, boxes) => boxes.entry && (await lightShare(file, whole(boxes.entry))) < 1);
    const ink = [1 - (await lightShare(browser.file, whole(browser.boxes.entry))), 1 - (await lightShare(desktop.file, whole(desktop.boxes.entry)))];
    assert.ok(ink[0] > 0.05, `Chromium draws no "Rename" (${ink[0]})`);
    // the same face rasterised by each engine differs a little; a hairline face has a tenth of the ink
    assert.ok(ink[1] > 0.5 * ink[0], `the shell draws "Rename" paler: ink ${ink[1]}, Chromium ${ink[0]}`);
    await page.keyboard.press("Escape");
    await xdotool("key", "Escape");
  });

  it("keeps the selection marked while a menu of the editor has the focus", async () => {
    const sentence = "The old lighthouse keeper slept";
    await selectPage(page, "Chapter 1");
    await editor(page).click();
    await page.keyboard.type(sentence);
    const inBrowser = await wordBox.browser(page, "lighthouse");
    await page.mouse.dblclick(inBrowser.x + inBrowser.width / 2, inBrowser.y + inBrowser.height / 2);

    await shell.execute(`[...document.querySelectorAll('#files [data-file-id]')].find((e) => e.innerText.includes('Chapter 1')).click(); return 1;`);
    const at = await waitFor("the page editor", () =>
      shell.execute("const e = document.querySelector('.tiptap'); if (!e) return null; const r = e.getBoundingClientRect(); return { x: Math.round(r.left + 30), y: Math.round(r.top + 12) };"),
    );
    await waitFor("the editor's focus", async () => {
      await xdotool("mousemove", "--window", windowId, at.x, at.y);
      await xdotool("click", 1);
      await sleep(300);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    await xdotool("type", "--delay", 20, sentence);
    // the keys may still be on their way: the pointer waits for the whole line
    await waitFor("the typed line", () => wordBox.shell(shell, sentence), { timeout: 60_000 });
    const inShell = whole(await wordBox.shell(shell, "lighthouse"));
    await xdotool("mousemove", "--window", windowId, inShell.x + inShell.width / 2, inShell.y + inShell.height / 2);
    await xdotool("click", "--repeat", 2, "--delay", 80, 1);

    // the first button of the selection's menu opens the prompt list
    await page.locator(".bubble-menu button").first().click();
    const button = await waitFor("the selection's menu in the shell", () =>
      shell.execute("const b = document.querySelector('.bubble-menu button'); if (!b || !b.offsetWidth) return null; const r = b.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };"),
      { timeout: 60_000 },
    );
    const unopened = join(shotDir, `${Date.now()}-shell-selection.png`);
    await run("/usr/bin/convert", [`x:${windowId}`, unopened]);
    await xdotool("mousemove", "--window", windowId, button.x, button.y);
    await xdotool("click", 1);
    await page.locator(".ai-menu-popup").waitFor();
    await waitFor("the prompt list in the shell", () => shell.execute("return !!document.querySelector('.ai-menu-popup');"));
    const { browser, shell: desktop } = await takePair("selection-under-menu", (file, boxes) => changedFrom(unopened, whole(boxes.popup))(file));
    const marks = [
      ["Chromium", await meanColour(browser.file, whole(await wordBox.browser(page, "lighthouse")))],
      ["the shell", await meanColour(desktop.file, whole(await wordBox.shell(shell, "lighthouse")))],
    ];
    for (const [engine, colour] of marks) assert.ok(colour[2] - colour[0] > 15, `${engine} draws the selected word unmarked: rgb(${colour})`);
  });
});
