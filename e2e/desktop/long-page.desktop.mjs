// A long page in the real window: ordinary text, and a word too long for a line, wrap inside the
// page's column, so that neither the column nor the window gets a scrollbar laid over the page's
// last lines; the menu at the caret at the page's end, far below the view, makes none either.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  findWindow,
  focusEditor,
  openPage,
  screenshot,
  signInToFirstProject,
  standInsWithWindowManager,
  xdotool,
} from "./lib/face-world.mjs";

standInsWithWindowManager();

// How far the page's column and the window reach past what they show, in pixels.
function overflow(shell) {
  return shell.execute(
    `const column = document.querySelector('.main-scroll');
     const root = document.documentElement;
     return {
       columnSideways: column.scrollWidth - column.clientWidth,
       windowSideways: root.scrollWidth - window.innerWidth,
       windowDownwards: root.scrollHeight - window.innerHeight,
     };`,
  );
}

describe("a long page in the desktop window", () => {
  let shell;
  let windowId;
  before(async () => {
    shell = await startShell({ home: makeHome() });
    windowId = await findWindow();
    await signInToFirstProject(shell, "long-page@example.com", "Long Page");
  });
  after(async () => {
    await shell?.close();
  });

  it("has no scrollbar across its lines at 1280, 1024 and 768 px", async () => {
    const editor = await openPage(shell, "Chapter 1");
    await focusEditor(shell, editor, windowId);
    const chapter = Array.from({ length: 60 }, (_, n) => `Paragraph ${n + 1}: ${"the keeper climbed to the lamp while rain beat on glass ".repeat(4)}`);
    chapter.splice(30, 0, `https://example.com/${"averyverylongpathwithoutanybreak".repeat(4)}`);
    // the clipboard is served while the paste asks for it
    const clipboard = spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", "text/plain"], { stdio: ["pipe", "ignore", "ignore"] });
    clipboard.stdin.end(chapter.join("\n"));
    try {
      await sleep(500);
      await xdotool("key", "ctrl+End", "ctrl+v");
      await waitFor(
        "the pasted chapter in the page",
        () => shell.execute("return document.querySelector('.tiptap').textContent.includes(arguments[0]);", [chapter.at(-1).trim()]),
        { timeout: 30000 },
      );
    } finally {
      clipboard.kill();
    }
    // the caret at the page's end, far below the view, with its menu
    await xdotool("key", "ctrl+End");
    for (const width of [1280, 1024, 768]) {
      await xdotool("windowsize", "--sync", windowId, width, 768).catch(() => xdotool("windowsize", windowId, width, 768));
      await waitFor(`the page at ${width} px`, () => shell.execute("return window.innerWidth === arguments[0];", [width]));
      // the panels and the menu follow a resize once it has settled
      await sleep(1000);
      const seen = await overflow(shell);
      const shot = await screenshot(shell, `long page at ${width}`);
      assert.deepEqual(seen, { columnSideways: 0, windowSideways: 0, windowDownwards: 0 }, `at ${width} px (screenshot ${shot})`);
    }
  });
});
