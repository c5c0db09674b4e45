// One running copy per profile: a second start on the same home brings the running window to the
// front and ends; a start on another home is a copy of its own.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, before, describe, it } from "node:test";

import { homeEnv, makeHome, shellBinary, startShell, waitFor } from "./lib/shell-session.mjs";
import { findWindow, startWindowManager, xdotool } from "./lib/face-world.mjs";

let wm;
before(async () => {
  // the window manager minimises and raises windows
  wm = await startWindowManager();
});
after(async () => {
  await wm?.stop();
});

// Starts the program as a launcher does; resolves to its exit code and what it wrote.
function startAgain(home) {
  const child = spawn(shellBinary, [], { env: { ...process.env, ...homeEnv(home) }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (c) => (output += c));
  child.stderr.on("data", (c) => (output += c));
  const ended = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code: code ?? signal, output })));
  return { child, ended };
}

const visibleWindows = async (name) =>
  (await xdotool("search", "--onlyvisible", "--name", `^${name}$`).catch(() => "")).split("\n").filter(Boolean);

describe("a second start", () => {
  it("on the same home shows the running window and ends; on another home it runs", async () => {
    const home = makeHome();
    const first = await startShell({ home });
    let other = null;
    try {
      await first.execute("window.__firstCopy = true; return true;");
      const main = await findWindow("Tolvane");
      await xdotool("windowminimize", "--sync", main);
      await waitFor("the window to be minimised", async () => !(await visibleWindows("Tolvane")).includes(main));

      const again = startAgain(home);
      const timer = setTimeout(() => again.child.kill("SIGKILL"), 30000);
      const { code, output } = await again.ended;
      clearTimeout(timer);
      assert.equal(code, 0, output);
      await waitFor("the running window in front again", async () =>
        (await visibleWindows("Tolvane")).includes(main) && (await xdotool("getactivewindow")) === main,
      );
      assert.deepEqual(await visibleWindows("Tolvane"), [main], "a second window opened");
      assert.equal(await first.execute("return window.__firstCopy === true;"), true);

      other = await startShell({ home: makeHome() });
      assert.equal(other.shellRunning(), true);
      assert.equal(first.shellRunning(), true);
    } finally {
      await other?.close();
      await first.close();
    }
  });
});
