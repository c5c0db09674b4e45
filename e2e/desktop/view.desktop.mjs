// What the web view shows and offers in the real window: no white frame while the application
// starts, and a right click that offers editing only, never navigation of the view.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  findWindow,
  startDefaultStandIns,
  xdotool,
} from "./lib/face-world.mjs";

const run = promisify(execFile);
// no window manager: the pointer's clicks reach the view as they are
let standIns;
before(async () => {
  standIns = await startDefaultStandIns();
});
after(async () => {
  await standIns?.stop();
});

// The share of near-white pixels in the window as it is on the screen now (0 to 1).
async function whiteShare(windowId) {
  const { stdout } = await run("/usr/bin/convert", [
    `x:${windowId}`, "-colorspace", "gray", "-threshold", "94%", "-format", "%[fx:mean]", "info:",
  ]);
  return Number(stdout.trim());
}

describe("the web view in the desktop window", () => {
  it("shows the application's dark page colour from the first frame, never a white window", async () => {
    const starting = startShell({ home: makeHome() });
    const seen = [];
    let shell = null;
    void starting.then((s) => (shell = s));
    const windowId = await findWindow();
    // frames from the window's first appearance until the application has chosen its theme (the
    // day theme is white by right): a frame counts only when no theme was set before or after it
    const themed = () =>
      shell ? shell.execute("return /body--(light|dark)/.test(document.body.className);") : Promise.resolve(false);
    const deadline = Date.now() + 30000;
    while (Date.now() < deadline) {
      if (await themed()) break;
      const share = await whiteShare(windowId).catch(() => null);
      if (share !== null && !(await themed())) seen.push(share);
      await sleep(50);
    }
    shell = shell ?? (await starting);
    try {
      assert.ok(seen.length >= 1, "no frame was taken before the application chose its theme");
      const worst = Math.max(...seen);
      assert.ok(worst < 0.5, `a frame was ${Math.round(worst * 100)} % white (frames: ${seen.map((s) => s.toFixed(2)).join(" ")})`);
    } finally {
      await shell.close();
    }
  });

  it("offers editing entries in a text field, nothing that navigates, and the page stays", async () => {
    const shell = await startShell({ home: makeHome() });
    try {
      // this shell's own window, not one of an earlier test that is still closing
      const windowId = await waitFor("the window of this shell", async () =>
        (await xdotool("search", "--onlyvisible", "--pid", shell.shellPid, "--name", "^Tolvane$").catch(() => "")).split("\n").filter(Boolean)[0],
      );
      // the test build hands the entries of each menu it showed to the page
      const menus = () => shell.execute("return window.__tolvaneContextMenus || [];");
      const centre = (selector) =>
        waitFor(selector, () =>
          shell.execute(
            `const el = document.querySelector(arguments[0]);
             if (!el) return null;
             const r = el.getBoundingClientRect();
             return r.width ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`,
            [selector],
          ),
        );
      const rightClick = async (at) => {
        await xdotool("mousemove", "--window", windowId, at.x, at.y);
        await sleep(200);
        await xdotool("click", 3);
      };

      // the sign-in form's e-mail field; the dialog may still be fading in, so the click is repeated
      // (it comes once the page has started, which takes long when several shells share a loaded machine)
      const inField = await waitFor(
        "the field's context menu",
        async () => {
          const shown = await menus();
          if (shown[0]) return shown[0];
          await rightClick(await centre(".q-dialog input[type=email], .q-dialog input"));
          await sleep(500);
          return (await menus())[0] ?? null;
        },
        { timeout: 90000 },
      );
      await xdotool("key", "Escape");
      const entries = inField.split(",").filter(Boolean);
      assert.ok(entries.includes("paste"), inField);
      assert.ok(!entries.includes("?"), `an entry that is not for editing was offered: ${inField}`);

      // the toolbar's own surface: nothing to edit, nothing to navigate
      await rightClick(await centre("[data-tolvane-drag-region]"));
      await sleep(1000);
      const later = await menus();
      assert.ok(
        later.slice(1).every((m) => m.split(",").every((e) => !e || e === "|" || ["copy", "select-all"].includes(e))),
        later.join(" / "),
      );
      await xdotool("key", "Escape");

      assert.ok((await shell.execute("return location.href;")).startsWith("tolvane://localhost/"));
      assert.ok(await shell.execute("return !!document.querySelector('#q-app > *');"), "the application went away");
    } finally {
      await shell.close();
    }
  });
});
