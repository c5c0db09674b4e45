// The real save dialog where the page names no folder: it starts in the folder the writer last
// saved to, else in the writer's documents folder (as XDG names it), with the page's proposed name.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  acceptGtkDialog,
  answerGtkDialog,
  clickXPath,
  createProject,
  startDefaultStandIns,
  untilPresent,
} from "./lib/face-world.mjs";

let standIns;
before(async () => {
  standIns = await startDefaultStandIns();
});
after(async () => {
  await standIns?.stop();
});

// the export dialog stays open after an export: the next one is a click on its button again
async function exportChapter(shell, first = false) {
  if (first) {
    // a click on the row puts the pointer over it, which shows its menu button
    await clickXPath(shell, "//*[@id='files']//*[@data-file-id][.//*[normalize-space(.)='Chapter 1']]", "the Chapter 1 row");
    await clickXPath(shell, "//*[@data-file-id][.//*[normalize-space(.)='Chapter 1']]//button[contains(@class, 'file-row-menu')]", "its menu button");
    await clickXPath(shell, "//*[contains(@class, 'q-menu')]//*[contains(@class, 'q-item') and normalize-space(.)='Export...']", "Export...");
  }
  // the button takes clicks again only once the last export's answer is in, which on a loaded
  // machine comes after its file is on disk
  await clickXPath(
    shell,
    "//*[contains(@class, 'q-dialog')]//button[normalize-space(.)='Export' and contains(@class, 'q-btn--actionable')]",
    'the "Export" button',
  );
}

const saved = (path) => waitFor(`the file ${path}`, () => existsSync(path) && readFileSync(path, "utf8").length > 0);

describe("the save dialog without a folder from the page", () => {
  let shell;
  let home;
  let documents;
  before(async () => {
    home = makeHome();
    // not the usual folder name, so only the XDG setting can lead there
    documents = join(home, "Schreiben");
    mkdirSync(documents);
    mkdirSync(join(home, ".config"), { recursive: true });
    writeFileSync(join(home, ".config/user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Schreiben"\n');
    shell = await startShell({ home });
    await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
  });
  after(async () => {
    await shell?.close();
  });

  it("starts in the documents folder with the project's name for a new local project", async () => {
    await createProject(shell, "Quiet Harbour");
    await acceptGtkDialog("Save File");
    const file = join(documents, "quiet_harbour.tolva");
    await saved(file);
    assert.equal(JSON.parse(readFileSync(file, "utf8")).projectName, "Quiet Harbour");
  });

  it("starts an export in the folder last used, with the export's proposed name", async () => {
    await exportChapter(shell, true);
    await acceptGtkDialog("Save File");
    const first = join(documents, "Tolvane_Export.html");
    await saved(first);
    assert.match(readFileSync(first, "utf8"), /<html/i);

    const elsewhere = join(home, "Elsewhere");
    mkdirSync(elsewhere);
    await exportChapter(shell);
    await answerGtkDialog("Save File", join(elsewhere, "chosen.html"));
    await saved(join(elsewhere, "chosen.html"));

    await exportChapter(shell);
    await acceptGtkDialog("Save File");
    const again = join(elsewhere, "Tolvane_Export.html");
    await saved(again);
    assert.match(readFileSync(again, "utf8"), /<html/i);
  });
});
