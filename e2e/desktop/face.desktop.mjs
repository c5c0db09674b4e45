// The application's face in the real window: the update offer with release notes from outside,
// and the toolbar as the window's drag region.
// The release web build talks to the stand-ins on their default ports; openbox manages the window.
import assert from "node:assert/strict";
import { readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  clickButton,
  continueAsGuest,
  createProject,
  dialogText,
  findElement,
  findWindow,
  pressMoveRelease,
  startDefaultStandIns,
  startWindowManager,
  windowGeometry,
  xdotool,
} from "./lib/face-world.mjs";

const HOSTILE_NOTES =
  'Faster saves <img src=x onerror="window.__notesRan = true"> and fewer surprises';

let standIns;
let wm;
before(async () => {
  standIns = await startDefaultStandIns();
  wm = await startWindowManager();
});
after(async () => {
  await wm?.stop();
  await standIns?.stop();
});

function offerUpdate() {
  writeFileSync(
    join(standIns.updatesDir, "Data.json"),
    JSON.stringify({
      version: "1.4.2",
      notes: HOSTILE_NOTES,
      pub_date: "2026-12-10T08:00:00Z",
      platforms: {
        "linux-x86_64": {
          url: "http://127.0.0.1:5050/Update/tolvane-1.4.2",
          signature: "bm90IHVzZWQ=",
        },
      },
    }),
  );
}

async function signInAsGuest(shell) {
  await continueAsGuest(shell);
  await waitFor('"Logged in as guest"', () =>
    shell.execute(
      "return document.body.innerText.includes('Logged in as guest');",
    ),
  );
}

// From the project selection to an open local project made from the first template.
async function createLocalProject(shell, name) {
  // a guest's project is a local file, saved where the real save dialog is told
  await createProject(shell, name, { saveAs: join(shell.home, "drag-and-guard.json") });
}

// Whether the update offer is the dialog in front: what lies under the middle of its "Later"
// button, and the other dialogs that are open behind it.
function offerInFront(shell) {
  return shell.execute(`
    const cards = [...document.querySelectorAll('.q-dialog .q-card')];
    const offer = cards.find((c) => c.innerText.includes('Update Available'));
    if (!offer) return null;
    const later = [...offer.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Later');
    const r = later.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { inFront: offer.contains(hit),
             behind: cards.filter((c) => c !== offer).map((c) => c.innerText.split('\\n')[0].trim()) };`);
}

// The offer, once it has come in front of the project selection: after the start and the sign-in,
// which take long when several shells share a loaded machine.
const offerShownInFront = (shell) =>
  waitFor(
    "the offer in front",
    async () => {
      const seen = await offerInFront(shell);
      return seen?.inFront && seen.behind.length ? seen : null;
    },
    { timeout: 60000 },
  );

// A point of the toolbar where the bar itself, not one of its children, takes the press.
function toolbarPoints(shell) {
  return shell.execute(`
    const bar = document.querySelector('[data-tolvane-drag-region]');
    const r = bar.getBoundingClientRect();
    const y = Math.round(r.top + r.height / 2);
    let free = null;
    for (let x = Math.round(r.left) + 2; x < r.right - 2; x += 4) {
      if (document.elementFromPoint(x, y) === bar) { free = { x, y }; break; }
    }
    const child = bar.querySelector('button').getBoundingClientRect();
    return { free, child: { x: Math.round(child.left + child.width / 2), y: Math.round(child.top + child.height / 2) },
             ratio: window.devicePixelRatio };`);
}

describe("the application face in the desktop window", () => {
  let shell;
  let windowId;
  before(async () => {
    offerUpdate();
    shell = await startShell({ home: makeHome() });
    windowId = await findWindow();
  });
  after(async () => {
    await shell?.close();
  });

  it('offers a newer version once the writer is signed in, above the project selection; "Later" dismisses it', async () => {
    // the sign-in dialog comes first and stays alone, though the manifest has been read
    await findElement(shell, "//button[normalize-space(.)='Continue as guest']", "the sign-in dialog");
    await waitFor("the update check", async () =>
      (await standIns.backendLog()).some((e) => e.path === "Update/Data.json"),
    );
    await sleep(2000);
    assert.equal(await dialogText(shell, "Update Available"), null, "the offer opened over the sign-in dialog");

    await signInAsGuest(shell);
    const text = await waitFor('"Update Available"', () =>
      dialogText(shell, "Update Available"),
    );
    assert.match(text, /Current version: 1\.0\.0/);
    assert.match(text, /New version: 1\.4\.2/);
    assert.ok(text.includes(HOSTILE_NOTES), text);
    const markup = await shell.execute(`
      const card = [...document.querySelectorAll('.q-dialog .q-card')].find((c) => c.innerText.includes('Update Available'));
      return { images: card.querySelectorAll('img').length, ran: window.__notesRan === true,
               buttons: [...card.querySelectorAll('button')].map((b) => b.textContent.trim()) };`);
    assert.deepEqual(markup, {
      images: 0,
      ran: false,
      buttons: ["Later", "Install now"],
    });
    const front = await offerShownInFront(shell);
    assert.deepEqual(front.behind, ["Projects:"]);

    await clickButton(shell, "Later");
    await waitFor(
      "the offer to close",
      async () => (await dialogText(shell, "Update Available")) === null,
    );
    await createLocalProject(shell, "Drag and Guard");
    await waitFor(
      "the creator to close",
      async () => (await dialogText(shell, "Writing Style")) === null,
    );
    assert.ok(
      readdirSync(shell.home).some((f) => f.startsWith("drag-and-guard")),
      readdirSync(shell.home).join(),
    );
    assert.equal(shell.shellRunning(), true);
    // nothing was downloaded
    const fetched = (await standIns.backendLog())
      .map((e) => e.path)
      .filter((p) => p.startsWith("Update/"));
    assert.ok(
      fetched.length > 0 && fetched.every((p) => p === "Update/Data.json"),
      fetched.join(),
    );
  });

  it("moves the window on a press on the toolbar itself, not on a press on its buttons", async () => {
    const points = await toolbarPoints(shell);
    assert.ok(points.free, "the toolbar has a free spot");
    assert.equal(points.ratio, 1);

    const start = await windowGeometry(windowId);
    await pressMoveRelease(windowId, points.free, { x: 120, y: 80 });
    const moved = await windowGeometry(windowId);
    assert.deepEqual(
      { dx: moved.x - start.x, dy: moved.y - start.y },
      { dx: 120, dy: 80 },
    );

    await pressMoveRelease(windowId, points.child, { x: 120, y: 80 });
    const still = await windowGeometry(windowId);
    assert.deepEqual(still, moved);
  });

  it("maximises on a double click on the toolbar and restores on the next", async () => {
    const before = await windowGeometry(windowId);
    const points = await toolbarPoints(shell);
    const doubleClick = async () => {
      await xdotool(
        "mousemove",
        "--window",
        windowId,
        points.free.x,
        points.free.y,
      );
      await sleep(150);
      await xdotool("click", "--repeat", 2, "--delay", 80, 1);
    };
    await doubleClick();
    const big = await waitFor("the window to maximise", async () => {
      const g = await windowGeometry(windowId);
      return g.width > before.width && g.height > before.height ? g : null;
    });
    const screen = (await xdotool("getdisplaygeometry")).split(" ").map(Number);
    assert.equal(big.width, screen[0]);

    await sleep(500);
    await doubleClick();
    const back = await waitFor("the window to restore", async () => {
      const g = await windowGeometry(windowId);
      return g.width === before.width && g.height === before.height ? g : null;
    });
    assert.equal(back.width, 1024);
  });

  it("offers it at once on a restart that restores the sign-in, above the project selection", async () => {
    const home = shell.home;
    await shell.close();
    shell = await startShell({ home });
    const front = await offerShownInFront(shell);
    assert.deepEqual(front.behind, ["Projects:"]);
    assert.equal(await dialogText(shell, "Continue as guest"), null);
  });
});
