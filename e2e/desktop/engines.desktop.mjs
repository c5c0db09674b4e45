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
import { answerGtkDialog, clickButton, findWindow, openCreatorFinish, untilPresent, xdotool } from "./lib/face-world.mjs";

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
  const working = [...document.querySelectorAll('.q-dialog button')].find((b) => b.innerText.trim() === 'Create Project');
  return {
    // the middle of the switch's knob
    thumb: thumb && { x: thumb.x + thumb.width / 2 - 4, y: thumb.y + thumb.height / 2 - 4, width: 8, height: 8 },
    label: textBox(working?.querySelector('.block')),
    entry: textBox(byText('.q-menu .q-item', 'Rename')?.querySelector('.q-item__section--main')),
  };`;

describe("the same screens in the desktop window and in Chromium", () => {
  let harness;
  let page;
  let shell;
  let windowId;
  const pairs = [];

  // Both windows as they are now, as PNG files; the boxes of what is measured in each.
  async function takePair(name) {
    const browserFile = join(shotDir, `${Date.now()}-chromium-${name}.png`);
    await page.screenshot({ path: browserFile });
    const shellFile = join(shotDir, `${Date.now()}-shell-${name}.png`);
    await run("/usr/bin/convert", [`x:${windowId}`, shellFile]);
    const pair = {
      browser: { file: browserFile, boxes: await page.evaluate(`(() => {${BOXES}})()`) },
      shell: { file: shellFile, boxes: await shell.execute(BOXES) },
    };
    pairs.push(shellFile, browserFile);
    return pair;
  }

  before(async () => {
    harness = await startHarness();
    ({ page } = await harness.openApp());
    await page.setViewportSize({ width: 1024, height: 768 });
    await signIn(page, await newWriter(harness));
    shell = await startShell({ home: makeHome() });
    windowId = await findWindow();
    await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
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
    // the stepper slides its last step in
    await sleep(1500);
    const { browser, shell: desktop } = await takePair("switch");
    const colours = [await meanColour(browser.file, whole(browser.boxes.thumb)), await meanColour(desktop.file, whole(desktop.boxes.thumb))];
    for (const colour of colours) assert.ok(saturation(colour) > 60, `the switch that is on is drawn grey: rgb(${colour})`);
    assert.ok(colours[0].every((c, i) => Math.abs(c - colours[1][i]) < 25), `Chromium rgb(${colours[0]}), the shell rgb(${colours[1]})`);
  });

  it("keeps a working button's label readable, the same in both", async () => {
    // the creator first asks for the writer's projects: long enough to look at the button
    await harness.backend.script("Project/Projects", { delayMs: 8000 }, { delayMs: 8000 });
    await page.getByRole("button", { name: "Create Project" }).click();
    await clickButton(shell, "Create Project");
    await sleep(1500);
    const { browser, shell: desktop } = await takePair("working-button");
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
    const act2 = await shell.execute(`
      const r = [...document.querySelectorAll('#files [data-file-id]')].find((e) => e.innerText.includes('Act 2')).getBoundingClientRect();
      return { x: Math.round(r.left + 40), y: Math.round(r.top + r.height / 2) };`);
    await xdotool("mousemove", "--window", windowId, act2.x, act2.y);
    await waitFor("the row's menu button", () =>
      shell.execute(`
        const r = [...document.querySelectorAll('#files [data-file-id]')].find((e) => e.innerText.includes('Act 2'));
        const b = r.querySelector('.file-row-menu');
        if (!b || !b.offsetWidth) return false;
        b.click();
        return true;`),
    );
    await page.locator(".q-menu .q-item", { hasText: "Rename" }).waitFor();
    await waitFor("the menu in the shell", () => shell.execute("return !!document.querySelector('.q-menu .q-item');"));
    // menus fade in
    await sleep(800);
    const { browser, shell: desktop } = await takePair("row-menu");
    const ink = [1 - (await lightShare(browser.file, whole(browser.boxes.entry))), 1 - (await lightShare(desktop.file, whole(desktop.boxes.entry)))];
    assert.ok(ink[0] > 0.05, `Chromium draws no "Rename" (${ink[0]})`);
    assert.ok(ink[1] > 0.7 * ink[0], `the shell draws "Rename" paler: ink ${ink[1]}, Chromium ${ink[0]}`);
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
    const inShell = whole(await waitFor("the typed word", () => wordBox.shell(shell, "lighthouse")));
    await xdotool("mousemove", "--window", windowId, inShell.x + inShell.width / 2, inShell.y + inShell.height / 2);
    await xdotool("click", "--repeat", 2, "--delay", 80, 1);

    // the first button of the selection's menu opens the prompt list
    await page.locator(".bubble-menu button").first().click();
    const button = await waitFor("the selection's menu in the shell", () =>
      shell.execute("const b = document.querySelector('.bubble-menu button'); if (!b || !b.offsetWidth) return null; const r = b.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };"),
    );
    await xdotool("mousemove", "--window", windowId, button.x, button.y);
    await xdotool("click", 1);
    await page.locator(".ai-menu-popup").waitFor();
    await waitFor("the prompt list in the shell", () => shell.execute("return !!document.querySelector('.ai-menu-popup');"));
    await sleep(1000);
    const { browser, shell: desktop } = await takePair("selection-under-menu");
    const marks = [
      ["Chromium", await meanColour(browser.file, whole(await wordBox.browser(page, "lighthouse")))],
      ["the shell", await meanColour(desktop.file, whole(await wordBox.shell(shell, "lighthouse")))],
    ];
    for (const [engine, colour] of marks) assert.ok(colour[2] - colour[0] > 15, `${engine} draws the selected word unmarked: rgb(${colour})`);
  });
});
