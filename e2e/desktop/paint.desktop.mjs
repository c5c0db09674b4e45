// How the window paints on a machine without a GPU render node: on the CPU, with no software GL
// context in the window's process nor in the web process (Mesa's llvmpipe, which crashed the web
// process), unless the user chose otherwise; what the page shows reaches the screen all the same.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";

import { sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import { darkShare, findWindow, screenshot, windowGeometry } from "./lib/face-world.mjs";

const renderNode = existsSync("/dev/dri") && readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));

function children(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

function threadNames(pid) {
  const tasks = `/proc/${pid}/task`;
  return readdirSync(tasks).map((tid) => {
    try {
      return readFileSync(`${tasks}/${tid}/comm`, "utf8").trim();
    } catch {
      return "";
    }
  });
}

// Mesa's software rasteriser starts its threads with the first GL context of a process.
function softwareGlThreads(pid) {
  return threadNames(pid).filter((name) => name.startsWith("llvmpipe")).length;
}

function webProcessOf(shell) {
  return children(shell.shellPid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "WebKitWebProces";
    } catch {
      return false;
    }
  });
}

// A page that covers the window in white, so that the screen shows whether it was painted.
const COVER_WHITE = `const cover = document.createElement('div');
  cover.id = 'paint-check';
  cover.style.cssText = 'position:fixed;inset:0;background:#fff;z-index:2147483647';
  document.body.appendChild(cover);`;

describe("painting without a GPU render node", { skip: renderNode && "this machine has a GPU render node" }, () => {
  const cases = [
    { name: "the shell's own choice", env: {}, softwareGl: false },
    { name: "the user's own WEBKIT_DISABLE_COMPOSITING_MODE=0", env: { WEBKIT_DISABLE_COMPOSITING_MODE: "0" }, softwareGl: true },
  ];
  for (const { name, env, softwareGl } of cases) {
    describe(name, () => {
      let shell;
      let webProcess;
      before(async () => {
        shell = await startShell({ env });
        webProcess = await waitFor("the web process", () => webProcessOf(shell));
        await shell.execute(COVER_WHITE);
      });
      after(async () => {
        await shell?.close();
      });

      it("shows what the page paints on the screen", async () => {
        const windowId = await findWindow();
        const { width, height } = await windowGeometry(windowId);
        const inner = { x: 40, y: 40, width: width - 80, height: height - 80 };
        const dark = await waitFor("the white page on the screen", async () => {
          const share = await darkShare(windowId, inner);
          return share < 0.02 ? String(share) : false;
        });
        assert.ok(Number(dark) < 0.02);
      });

      it(softwareGl ? "composites with GL as the user asked" : "runs no software GL in either process", async () => {
        if (softwareGl) {
          await waitFor("a GL context in the web process", () => softwareGlThreads(webProcess) > 0);
        } else {
          // a GL compositor would have started with the first painted frames, long before now
          await sleep(2000);
        }
        const threads = { window: softwareGlThreads(shell.shellPid), web: softwareGlThreads(webProcess) };
        if (softwareGl) assert.ok(threads.web > 0, JSON.stringify(threads));
        else assert.deepEqual(threads, { window: 0, web: 0 });
      });

      it("gives the driver a screenshot of a page that stands still", { timeout: 120000 }, async () => {
        await sleep(1000);
        const file = await screenshot(shell, `still page, ${name}`);
        assert.ok(readFileSync(file).subarray(1, 4).toString() === "PNG");
      });
    });
  }
});
