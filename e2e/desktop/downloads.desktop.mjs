// Downloads in the desktop window: a file the page offers is saved where the writer picks it in
// the real save dialog, and a download that needs the cloud says so on a local project.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, startShell, waitFor } from "./lib/shell-session.mjs";
import {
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

describe("downloads in the desktop window", () => {
  let shell;
  let home;
  before(async () => {
    home = makeHome();
    shell = await startShell({ home });
    await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
    await createProject(shell, "Downloads");
    await answerGtkDialog("Save File", join(home, "downloads.tolva"));
  });
  after(async () => {
    await shell?.close();
  });

  it("saves a file the page offers where the writer picks it", async () => {
    const target = join(home, "offered notes.md");
    await shell.execute(`
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(['# Offered\\nline & more'], { type: 'text/markdown' }));
      link.download = 'notes.md';
      document.body.appendChild(link);
      link.click();
      link.remove();`);
    await answerGtkDialog("Save File", target);
    await waitFor("the downloaded file", () => existsSync(target) && readFileSync(target, "utf8").length > 0);
    assert.equal(readFileSync(target, "utf8"), "# Offered\nline & more");
  });

  it("says that a local project's download needs the cloud, and keeps the project", async () => {
    // the project header's menu button sits inside the header button
    await waitFor("the project menu", () =>
      shell.execute("const b = document.querySelector('i.mdi-dots-vertical')?.closest('button'); b?.click(); return !!b;"),
    );
    await clickXPath(shell, "//*[contains(@class, 'q-dialog')]//button[contains(normalize-space(.), 'Download')]", "Download");
    await clickXPath(shell, "//*[contains(@class, 'q-item') and normalize-space(.)='JSON Format']", "JSON Format");
    const shown = await waitFor("the notification", () =>
      shell.execute(
        "return [...document.querySelectorAll('.q-notification')].map((n) => n.innerText).find((t) => t.includes('not in the cloud')) ?? null;",
      ),
    );
    assert.match(shown, /upload it to the cloud/);
    assert.ok(await shell.execute("return [...document.querySelectorAll('#files [data-file-id]')].length > 0;"));
  });
});
