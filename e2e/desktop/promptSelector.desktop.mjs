// The prompt selector's shortcut in the real window: a new writer, a paragraph selected, presses
// Alt+P again and again; the selector opens every time, and what the writer types next goes into
// its instruction field, never over the selected paragraph.
import assert from "node:assert/strict";
import { after, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  clickXPath,
  dialogText,
  findElement,
  findWindow,
  screenshot,
  signInToFirstProject,
  standInsWithWindowManager,
  xdotool,
} from "./lib/face-world.mjs";

const SELECTOR = "Prompt selector (ALT + P)";

standInsWithWindowManager();

describe("the prompt selector shortcut in the desktop window", () => {
  let shell;
  after(async () => {
    await shell?.close();
  });

  it("opens the selector at each of ten presses of Alt+P", async () => {
    shell = await startShell({ home: makeHome() });
    await signInToFirstProject(shell, "shortcut@example.com", "Keeper's Log");
    await clickXPath(
      shell,
      "//*[@id='files']//*[@data-file-id][contains(normalize-space(.), 'Chapter 1')]",
      "the page Chapter 1",
    );
    const paragraph = "The keeper wound the clock at noon.";
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    const window = await findWindow();
    await waitFor("the editor's focus", async () => {
      await shell.command("POST", `/element/${editor}/click`, {});
      await xdotool("windowfocus", "--sync", window);
      await sleep(200);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    await xdotool("key", "ctrl+End", "Return");
    await xdotool("type", "--delay", 15, paragraph);
    const pageHolds = (text) =>
      shell.execute(
        "return [...document.querySelectorAll('.tiptap p')].some((p) => p.innerText.includes(arguments[0]));",
        [text],
      );
    await waitFor("the typed paragraph", () => pageHolds(paragraph));
    // the paragraph selected whole, as a triple click does
    await xdotool("key", "Home", "shift+End");
    await waitFor("the selected paragraph", async () =>
      (await shell.execute("return window.getSelection().toString();")) === paragraph,
    );

    const selectorShown = async () => (await dialogText(shell, SELECTOR)) !== null;
    const fieldHolds = (text) =>
      shell.execute(
        "return [...document.querySelectorAll('.prompt-selector-dialog textarea')].some((f) => f.value === arguments[0]);",
        [text],
      );
    for (let press = 1; press <= 10; press++) {
      // the writer types the instruction straight after the shortcut
      const instruction = `Shorter ${press}`;
      await xdotool("key", "alt+p");
      await xdotool("type", "--delay", 20, instruction);
      try {
        await waitFor(`the selector after press ${press}`, selectorShown, { timeout: 5000 });
        await waitFor(`the instruction of press ${press} in the selector`, () => fieldHolds(instruction), { timeout: 5000 });
      } catch (error) {
        const shot = await screenshot(shell, `alt-p-press-${press}`).catch(() => null);
        const where = await shell.execute(
          "return { focused: document.activeElement?.outerHTML?.slice(0, 100), page: document.querySelector('.tiptap')?.innerText, fields: [...document.querySelectorAll('.prompt-selector-dialog textarea')].map((f) => f.value) };",
        );
        throw new Error(`${error.message}; ${JSON.stringify(where)}${shot ? `; screenshot ${shot}` : ""}`);
      }
      assert.ok(await pageHolds(paragraph), `the paragraph after press ${press}`);
      // closed with its own button, so that the next press has to open it again
      await clickXPath(
        shell,
        "//*[contains(@class, 'prompt-selector-dialog')]//button[@aria-label='Close']",
        "the selector's close button",
      );
      await waitFor("the selector to close", async () => !(await selectorShown()));
    }
  });
});
