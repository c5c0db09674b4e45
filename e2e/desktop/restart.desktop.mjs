// A restart keeps the writer signed in and their local project at hand, also when the session bus
// (and with it the key store) is a new one; the loading overlay is gone once the projects show.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  answerGtkDialog,
  clickXPath,
  createProject,
  startDefaultStandIns,
  untilPresent,
  xpathLiteral,
} from "./lib/face-world.mjs";

let standIns;
let bus = null;
before(async () => {
  standIns = await startDefaultStandIns();
});
after(async () => {
  if (bus) process.kill(bus.pid, "SIGTERM");
  await standIns?.stop();
});

// A session bus of its own, with no key store on it.
function freshSessionBus() {
  const out = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"]).toString().trim().split("\n");
  return { address: out[0], pid: Number(out[1]) };
}

const pageText = (shell) => shell.execute("return document.body.innerText;");

// Every frame from now on: whether the loading overlay and the project selection are in the page
// together; the moments they were, as the page's times in ms.
const WATCH_OVERLAY = `window.__together = [];
  const look = () => {
    const dialogs = [...document.querySelectorAll('.q-dialog')].map((d) => d.innerText);
    if (dialogs.some((t) => t.includes('Loading data')) && dialogs.some((t) => t.includes('Projects:'))) window.__together.push(Math.round(performance.now()));
    requestAnimationFrame(look);
  };
  look();
  return 1;`;

describe("a restart of the application", () => {
  it("keeps the guest signed in and offers the recent local project, under a new session bus", async () => {
    const home = makeHome();
    const file = join(home, "Restart Novel.tolva");
    let shell = await startShell({ home });
    try {
      // the sign-in dialog fades in: the button is clicked until the guest is signed in
      await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
      await createProject(shell, "Restart Novel");
      await answerGtkDialog("Save File", file);
      await waitFor("the recent list to hold the file", () =>
        shell.execute("return (localStorage.getItem('recent-project-data-files') || '').includes(arguments[0]);", [file]),
      );
    } finally {
      await shell.close();
    }

    bus = freshSessionBus();
    shell = await startShell({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      await shell.execute(WATCH_OVERLAY);
      const shown = await waitFor("the project selection", async () => {
        const text = await pageText(shell);
        return text.includes("Projects:") && text.includes(file) ? text : null;
        // the restored sign-in and the recent files come slowly when several shells share a loaded machine
      }, { timeout: 60000 });
      assert.ok(shown.includes("Logged in as guest"), shown);
      assert.ok(!shown.includes("Continue as guest"), "the sign-in dialog showed again");
      assert.ok(!shown.includes("Create Project"), "the project creator came first");
      // the project selection has faded in: the overlay had gone before it came
      await sleep(1000);
      assert.deepEqual(await shell.execute("return window.__together;"), [], "the loading overlay over the project selection");
      const entry = `//*[contains(., ${xpathLiteral(file)})]/ancestor-or-self::*[.//button][1]//button[normalize-space(.)='Open']`;
      await clickXPath(shell, entry, "the recent project's Open");
      // the first open under a fresh session bus is sometimes slow
      await waitFor(
        "the project tree",
        () => shell.execute("return [...document.querySelectorAll('#files [data-file-id]')].some((r) => r.innerText.includes('Chapter 1'));"),
        { timeout: 45000 },
      );
    } finally {
      await shell.close();
    }
  });
});
