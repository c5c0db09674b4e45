// The guard on closing the real window: with pages the backend refuses to save, a close request
// asks "Confirm close"; Cancel keeps the window, OK closes it. Without unsaved work it closes at once.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  clickButton,
  clickXPath,
  dialogText,
  findElement,
  loggedIn,
  nameNewProject,
  passWelcome,
  createVerifiedUser,
  startDefaultStandIns,
  typeInto,
  walkCreatorSteps,
} from "./lib/face-world.mjs";

let standIns;
before(async () => {
  standIns = await startDefaultStandIns();
  rmSync(join(standIns.updatesDir, "Data.json"), { force: true });
});
after(async () => {
  await standIns?.stop();
});

describe("the close guard", () => {
  it("asks before unsaved pages are lost: Cancel keeps the window, OK closes it", async () => {
    const email = "guard@example.com";
    await createVerifiedUser(email, "Secret123");
    const shell = await startShell({ home: makeHome() });
    try {
      await typeInto(shell, "//input[@type='email']", email);
      await typeInto(shell, "//input[@type='password']", "Secret123");
      // the driver's click on this button goes nowhere; the page's own click signs in
      await shell.execute(
        "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Login').click(); return 1;",
      );
      await loggedIn(shell, email);
      await nameNewProject(shell, "Guarded Story");
      await walkCreatorSteps(shell);
      // the new cloud project is made and uploaded first, which takes long on a loaded machine
      await waitFor(
        "the creator to close",
        async () => (await dialogText(shell, "Writing Style")) === null,
        {
          timeout: 60000,
        },
      );
      await passWelcome(shell);

      // from now on every save of the project is refused
      const created = await waitFor(
        "the project to reach the backend",
        async () =>
          (await standIns.backendLog())
            .map((e) => /^Project\/Projects\/([^/]+)/.exec(e.path)?.[1])
            .find(Boolean),
      );
      const refusals = Array.from({ length: 60 }, () => ({
        status: 500,
        body: "storage is down",
      }));
      for (const tail of ["Files", "ProjectData", "UserProjectSettings"]) {
        await standIns.script(
          `Project/Projects/${created}${tail ? `/${tail}` : ""}`,
          refusals,
        );
      }

      // dialogs of the start fade out before the page takes clicks
      await waitFor(
        "no dialog in front",
        () => shell.execute("return !document.querySelector('.q-dialog');"),
        { timeout: 30000 },
      );
      await clickXPath(
        shell,
        "//*[@id='files']//*[@data-file-id][.//*[normalize-space(.)='Chapter 1']]",
        "Chapter 1",
      );
      await typeInto(
        shell,
        "//*[contains(concat(' ', @class, ' '), ' tiptap ')]",
        "Unsaved words.",
      );
      await sleep(1000);

      const closeRequest = () =>
        shell.executeBeforeExit(
          "setTimeout(() => shellBridge.closeWindow(), 200); return true;",
        );
      await closeRequest();
      const asked = await waitFor('"Confirm close"', () =>
        dialogText(shell, "Confirm close"),
      );
      // the refused save throws, so the question says the data could not be saved
      assert.ok(
        asked.includes(
          "Data could not be saved. Are you sure you want to close the application?",
        ),
        asked,
      );
      // a second request while the question is open asks nothing more
      await closeRequest();
      await sleep(3000);
      assert.equal(
        await shell.execute(
          "return [...document.querySelectorAll('.q-dialog .q-card')].filter((c) => c.innerText.includes('Confirm close')).length;",
        ),
        1,
      );
      await clickButton(shell, "Cancel");
      await waitFor(
        "the question to go",
        async () => (await dialogText(shell, "Confirm close")) === null,
      );
      await sleep(1500);
      assert.equal(await dialogText(shell, "Confirm close"), null);
      assert.equal(shell.shellRunning(), true);

      await closeRequest();
      await waitFor('"Confirm close" again', () =>
        dialogText(shell, "Confirm close"),
      );
      // the window may be gone before the driver answers the click
      const ok = await findElement(
        shell,
        "//div[contains(@class, 'q-dialog')]//button[normalize-space(.)='OK']",
        "OK",
      );
      await sleep(500);
      await shell
        .command("POST", `/element/${ok}/click`, {})
        .catch(() => undefined);
      await shell.waitForExit();
    } finally {
      await shell.close();
    }
  });

  it("closes at once when nothing is unsaved", async () => {
    const shell = await startShell({ home: makeHome() });
    try {
      // the layout has started once the sign-in dialog shows: its close handler is in place
      await waitFor("the sign-in dialog", () =>
        dialogText(shell, "Continue as guest"),
      );
      await shell.executeBeforeExit(
        "setTimeout(() => shellBridge.closeWindow(), 200); return true;",
      );
      // nothing asks first; a loaded machine takes its time to end the window all the same
      await shell.waitForExit(30000);
    } finally {
      await shell.close();
    }
  });
});
