// A prompt run end to end in the real window: a signed-in writer selects a paragraph, picks a
// "change" prompt in the prompt selector (Alt+P), confirms the run dialog, sees the answer stream
// into the right panel's card from the cloud stand-in, and inserts it into the page.
import assert from "node:assert/strict";
import { after, describe, it } from "node:test";

import { makeHome, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  clickButton,
  clickXPath,
  dialogText,
  findWindow,
  focusEditor,
  openPage,
  signInToFirstProject,
  standInsWithWindowManager,
  waitToSee,
  xdotool,
} from "./lib/face-world.mjs";

const inPage = (shell, script, args = []) => shell.execute(script, args);
const hasText = (shell, selector, text) =>
  inPage(
    shell,
    "return [...document.querySelectorAll(arguments[0])].some((e) => e.innerText.includes(arguments[1]));",
    [selector, text],
  );

const world = standInsWithWindowManager();

describe("a prompt run in the desktop window", () => {
  let shell;
  after(async () => {
    await shell?.close();
  });

  it("streams a change prompt's answer into the panel and inserts it into the page", async () => {
    const email = "prompts@example.com";
    shell = await startShell({ home: makeHome() });
    await signInToFirstProject(shell, email, "Lamp Room");

    // the first page, one paragraph written and selected whole
    const editor = await openPage(shell, "Chapter 1");
    const original = "The lamp burn until the morning comes.";
    // keys typed before the editor has the focus go nowhere
    await focusEditor(shell, editor, await findWindow());
    await xdotool("key", "ctrl+End");
    await xdotool("type", "--delay", 15, original);
    // keys typed on a loaded machine may reach the page many seconds later
    await waitToSee(shell, "the typed paragraph", () => hasText(shell, ".tiptap p", original), { timeout: 60000 });
    await inPage(
      shell,
      `const p = [...document.querySelectorAll('.tiptap p')].find((e) => e.innerText.includes(arguments[0]));
       const range = document.createRange(); range.selectNodeContents(p);
       const selection = window.getSelection(); selection.removeAllRanges(); selection.addRange(range); return 1;`,
      [original],
    );

    // Alt+P: the prompt selector; the "Text" category; a prompt that answers with a change
    // xdotool lets go of Alt before P, as hurried fingers do
    await xdotool("key", "alt+p");
    await waitFor('"Prompt selector (ALT + P)"', () =>
      dialogText(shell, "Prompt selector (ALT + P)"),
    );
    await clickXPath(
      shell,
      "//*[contains(@class, 'category-button')][contains(normalize-space(.), 'Text')]",
      "the Text category",
    );
    await clickXPath(
      shell,
      "//*[contains(@class, 'prompt-entry')][contains(normalize-space(.), 'Rewrite')]",
      "the Rewrite prompt",
    );
    const dialog = await waitFor('"Rewrite prompt"', () => dialogText(shell, "Rewrite prompt"));
    assert.match(dialog, /Prompt\s+Includes:/);
    assert.match(dialog, /Currently\s+selected\s+text\./);

    const answer = "The lamp burns until the morning comes.";
    await world.standIns.script("Prompt/ChatPromptStream", [
      { text: answer, chunkSize: 4, chunkDelayMs: 150 },
    ]);
    await clickButton(shell, "Run Prompt");
    await waitFor('"generating..." and "Abort"', async () =>
      (await hasText(shell, "#rightPanel .generating-line", "generating...")) &&
      hasText(shell, "#rightPanel .generating-line", "Abort"),
    );
    await waitFor(
      "the change in the card",
      () => hasText(shell, "#rightPanel .prompts-tab-result .diff-added", "burns"),
      { timeout: 30000 },
    );
    const sent = (await world.standIns.backendLog()).filter((e) => e.path === "Prompt/ChatPromptStream");
    assert.equal(sent.length, 1);
    assert.ok(sent[0].body.includes(original), sent[0].body);

    await clickXPath(
      shell,
      "(//*[@id='rightPanel']//*[contains(@class, 'prompt-result-insert')])[last()]",
      "the insert button",
    );
    await waitFor("the answer in the page", () => hasText(shell, ".tiptap p", answer));
    const page = await inPage(
      shell,
      "const e = document.querySelector('.tiptap'); return { text: e.innerText, html: e.innerHTML };",
    );
    assert.ok(!page.text.includes(original), page.text);
    assert.doesNotMatch(page.html, /diff-(added|removed)/);
  });
});
