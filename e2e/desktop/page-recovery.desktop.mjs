// When the page's web process ends, or the page stops answering, the writer keeps the application:
// it is loaded again with the project that was open, and the window still closes.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  answerGtkDialog,
  createProject,
  findWindow,
  startDefaultStandIns,
  startWindowManager,
  untilPresent,
  xdotool,
} from "./lib/face-world.mjs";

const run = promisify(execFile);
const RESTARTED = "The page stopped unexpectedly and was reloaded.";

let standIns;
let wm;
before(async () => {
  standIns = await startDefaultStandIns();
  // the window manager carries out the title bar's close (Alt+F4)
  wm = await startWindowManager();
});
after(async () => {
  await wm?.stop();
  await standIns?.stop();
});

// The shell's web processes: its children running WebKitWebProcess.
function webProcesses(pid) {
  const found = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const children = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
    for (const child of children ? children.split(/\s+/) : []) {
      const cmdline = existsSync(`/proc/${child}/cmdline`) ? readFileSync(`/proc/${child}/cmdline`, "utf8") : "";
      if (cmdline.includes("WebKitWebProcess")) found.push(Number(child));
    }
  }
  return found;
}

// What the shell and its page wrote (the test build writes the page's console there too).
const logged = (shell) => shell.log.join("");

// The window as the writer sees it, as a PNG beside the runner's logs.
async function windowPicture(windowId, name) {
  const folder = process.env.TOLVANE_DESKTOP_LOG ? dirname(process.env.TOLVANE_DESKTOP_LOG) : tmpdir();
  const file = join(folder, `${Date.now()}-${name}.png`);
  await run("import", ["-window", String(windowId), file]);
  return file;
}

describe("a page whose process ends", () => {
  it("comes back at once with the project that was open, says so, and the window still closes", async () => {
    const home = makeHome();
    const file = join(home, "Crash Novel.tolva");
    const shell = await startShell({ home });
    try {
      await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
      await createProject(shell, "Crash Novel");
      await answerGtkDialog("Save File", file);
      await waitFor("the project file", () => existsSync(file));
      const main = await findWindow("Tolvane");

      const victims = webProcesses(shell.shellPid);
      assert.ok(victims.length > 0, "no web process of the shell was found");
      for (const pid of victims) process.kill(pid, "SIGKILL");

      // The engine ends the driver's session with the page's process, so what follows is read from
      // what the shell and the new page report, and from the window itself.
      await waitFor("the shell to load the application again", () =>
        logged(shell).includes("[Window] the page's process ended (it crashed); the application is loaded again"),
      );
      await waitFor("the new page to tell the writer", () => logged(shell).includes(`[Layout] ${RESTARTED}`), {
        timeout: 60000,
      });
      await waitFor("the project that was open to open again", () =>
        logged(shell).includes("[Layout] The project that was open is open again: Crash Novel"),
        { timeout: 60000 },
      );
      assert.ok(webProcesses(shell.shellPid).every((pid) => !victims.includes(pid)), "the killed process is back");
      console.log(`the window after the reload: ${await windowPicture(main, "after-the-page-process-ended")}`);
      assert.equal(logged(shell).split(`[Layout] ${RESTARTED}`).length - 1, 1, "the writer was told more than once");

      // the title bar's close: the new page saves and lets the window go
      await xdotool("windowactivate", "--sync", main);
      await xdotool("key", "--clearmodifiers", "alt+F4");
      await shell.waitForExit(30000);
    } finally {
      await shell.close();
    }
  });
});

describe("a page that does not answer a close request", () => {
  it("has the window ask in its own dialog, then close", async () => {
    const shell = await startShell();
    try {
      // the layout has started: it listens for close requests
      await waitFor("the sign-in dialog", () =>
        shell.execute("return document.body.innerText.includes('Continue as guest');"),
      );
      await shell.execute("setTimeout(() => { for (;;) {} }, 200); return true;");
      await sleep(1000);
      const main = await findWindow("Tolvane");
      await xdotool("windowactivate", "--sync", main);
      await xdotool("key", "--clearmodifiers", "alt+F4");
      const ask = await findWindow("Close Tolvane");
      assert.equal(shell.shellRunning(), true, "the window closed before it asked");
      await xdotool("windowactivate", "--sync", ask);
      await xdotool("key", "--clearmodifiers", "alt+c");
      await shell.waitForExit(20000);
    } finally {
      await shell.close();
    }
  });
});
