// The screens that load after the first one (the sign-in form, the editor, the AI panel) appear
// and work the first time the writer reaches them in a fresh start of the real window, and the
// text typed into the editor reaches the project file.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  answerGtkDialog,
  clickXPath,
  createProject,
  findElement,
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

describe("screens that load on first use", () => {
  let shell;
  let home;
  before(async () => {
    home = makeHome();
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
  });

  it("shows the sign-in form, then the editor, which takes typing that the quick save writes", async () => {
    await findElement(shell, "//button[normalize-space(.)='Continue as guest']", "the sign-in form");
    // clicked until one click is taken: on a loaded machine the first may come before the form listens
    await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
    const file = join(home, "first-use.tolva");
    await createProject(shell, "First Use");
    await answerGtkDialog("Save File", file);
    await waitFor("the project file", () => existsSync(file), { timeout: 30000 });

    await clickXPath(
      shell,
      "//*[@id='files']//*[@data-file-id][contains(normalize-space(.), 'Chapter 1')]",
      "the page Chapter 1",
    );
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    // the AI panel beside it came with the editor, not with the first screen
    await findElement(shell, "//*[@id='rightPanel']//button", "the AI panel");
    const windowId = await findWindow();
    const line = "Gulls circled the lighthouse until dawn";
    await waitFor("the editor's focus", async () => {
      await shell.command("POST", `/element/${editor}/click`, {});
      await xdotool("windowfocus", "--sync", windowId);
      await sleep(200);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    await xdotool("key", "ctrl+End");
    await xdotool("type", "--delay", 15, line);
    await waitFor("the typed line", () =>
      shell.execute(
        "return [...document.querySelectorAll('.tiptap p')].some((p) => p.innerText.includes(arguments[0]));",
        [line],
      ),
    );

    // the quick save writes the page within a few seconds
    const saved = await waitFor(
      "the typed line in the project file",
      () => {
        const record = JSON.parse(readFileSync(file, "utf8"));
        return record.data.files.find((page) => page.title === "Chapter 1" && page.content.includes(line)) ?? null;
      },
      { timeout: 20000, interval: 500 },
    );
    assert.equal(saved.title, "Chapter 1");
  });
});
