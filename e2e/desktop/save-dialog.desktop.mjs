// The real save dialog where the page names no folder: it starts in the folder the writer last
// saved to, else in the writer's documents folder (as XDG names it), with the page's proposed name.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  acceptGtkDialog,
  answerGtkDialog,
  clickXPath,
  createProject,
  findElement,
  findWindow,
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

const EXPORT_BUTTON = "//*[contains(@class, 'q-dialog')]//button[normalize-space(.)='Export']";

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
    `${EXPORT_BUTTON}[contains(@class, 'q-btn--actionable')]`,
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

  // The last export's spinner fades out over the button once the export is done. A press on it
  // that is let go after the spinner went had its press target leave the page, and the engine
  // then sends no click at all: the writer's click was lost.
  it("takes a press on the Export button made while the last export's spinner fades out", async () => {
    const fading = `${EXPORT_BUTTON}/*[contains(@class, 'q-transition--fade-leave-active')]`;
    for (let attempt = 1; ; attempt += 1) {
      await exportChapter(shell);
      await answerGtkDialog("Save File", join(documents, `pressed-${attempt}.html`));
      await waitFor("the spinner's fade-out", async () => (await shell.command("POST", "/elements", { using: "xpath", value: fading })).length > 0, {
        timeout: 30000,
        interval: 20,
      });
      const button = await findElement(shell, EXPORT_BUTTON, 'the "Export" button');
      const rect = await shell.command("GET", `/element/${button}/rect`);
      await shell.execute(`window.__pressedOnSpinner = null;
        document.addEventListener('pointerdown', () => {
          window.__pressedOnSpinner = !!document.querySelector('.q-dialog .q-btn .q-spinner');
        }, { capture: true, once: true });`);
      await shell.command("POST", "/actions", {
        actions: [
          {
            type: "pointer",
            id: "mouse",
            parameters: { pointerType: "mouse" },
            actions: [
              { type: "pointerMove", origin: "viewport", x: Math.round(rect.x + rect.width / 2), y: Math.round(rect.y + rect.height / 2) },
              { type: "pointerDown", button: 0 },
              // longer than the fade: the spinner is gone before the release
              { type: "pause", duration: 700 },
              { type: "pointerUp", button: 0 },
            ],
          },
        ],
      });
      await shell.command("DELETE", "/actions").catch(() => undefined);
      const onSpinner = await shell.execute("return window.__pressedOnSpinner;");
      const dialog = await findWindow("Save File", { timeout: 15000 }).catch(() => null);
      if (dialog) await answerGtkDialog("Save File", join(documents, `pressed-${attempt}-again.html`));
      // a press that came after the fade shows nothing: press again after the next export
      if (onSpinner || attempt === 5) {
        assert.ok(onSpinner, "no press landed during the spinner's fade-out in five tries");
        assert.ok(dialog, "the press made as the spinner faded out opened no save dialog");
        break;
      }
      await sleep(500);
    }
  });
});
