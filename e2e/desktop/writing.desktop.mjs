// A writer types a page of several paragraphs in the real window: every paragraph stays on the
// screen as it is written, and the project file holds them in order.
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

describe("writing a page of several paragraphs", () => {
  let shell;
  let home;
  before(async () => {
    home = makeHome();
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
  });

  it("keeps every typed paragraph painted and writes them in order", async () => {
    await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
    const file = join(home, "paragraphs.tolva");
    await createProject(shell, "Paragraphs");
    await answerGtkDialog("Save File", file);
    await waitFor("the project file", () => existsSync(file), { timeout: 30000 });

    await clickXPath(
      shell,
      "//*[@id='files']//*[@data-file-id][contains(normalize-space(.), 'Chapter 1')]",
      "the page Chapter 1",
    );
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    const windowId = await findWindow();
    await waitFor("the editor's focus", async () => {
      await shell.command("POST", `/element/${editor}/click`, {});
      await xdotool("windowfocus", "--sync", windowId);
      await sleep(200);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    const lines = ["North", "East", "South", "West"].map((wind) => `The ${wind} wind found the harbour`);
    for (const line of lines) {
      await xdotool("type", "--delay", 15, line);
      await xdotool("key", "Return");
    }

    // innerText is empty for a block the engine skips painting: what the writer cannot see
    const painted = () =>
      shell.execute("return [...document.querySelectorAll('.tiptap p')].map((p) => p.innerText.trim()).filter(Boolean);");
    await waitFor("the last typed line in the page", async () => (await painted()).includes(lines.at(-1)));
    assert.deepEqual(await painted(), lines);

    const saved = await waitFor(
      "the typed lines in the project file",
      () => {
        const record = JSON.parse(readFileSync(file, "utf8"));
        const page = record.data.files.find((p) => p.title === "Chapter 1");
        return page?.content.includes(lines.at(-1)) ? page.content : null;
      },
      { timeout: 20000, interval: 500 },
    );
    const order = lines.map((line) => saved.indexOf(line));
    assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), saved);
  });
});
