// The page tree in the real window, by hand: every press and move is the real pointer through
// the window. Pages opened without a change stay saved, a page row dragged at an ordinary speed
// lands where it was dropped and leaves nothing behind, and the tree keeps readable titles in a
// small window and comes back after a very narrow one.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  findWindow,
  screenshot,
  signInToFirstProject,
  standInsWithWindowManager,
  xdotool,
} from "./lib/face-world.mjs";

const run = promisify(execFile);
standInsWithWindowManager();

// The centre of a tree row's title, in the window's coordinates; null while it is not shown.
function titleCentre(shell, title, part = ".file-title") {
  return shell.execute(
    `const row = [...document.querySelectorAll('#files [data-file-id]')]
       .find((r) => r.querySelector('.file-title')?.firstChild?.textContent.trim() === arguments[0]);
     const r = row?.querySelector(arguments[1]).getBoundingClientRect();
     return r && r.width > 0 ? { x: Math.round(r.left + Math.min(r.width / 2, 30)), y: Math.round(r.top + r.height / 2) } : null;`,
    [title, part],
  );
}

// The tree as the writer reads it: each shown row's title, its indent class and whether it is
// starred as unsaved.
function treeRows(shell) {
  return shell.execute(
    `return [...document.querySelectorAll('#files [data-file-id]')].filter((r) => r.offsetParent !== null).map((r) => ({
       title: r.querySelector('.file-title').firstChild.textContent.trim(),
       indent: [...r.classList].find((c) => c.startsWith('tree-padding-')) ?? 'tree-padding-0',
       starred: [...r.children].some((c) => c.textContent.trim() === '*'),
     }));`,
  );
}

// The tree panel's width and the titles cut to a few letters (less than about six shown) or past
// the panel's edge.
function treeReadability(shell) {
  return shell.execute(
    `const panel = document.querySelector('.splitter-left-menu').getBoundingClientRect();
     const cut = [...document.querySelectorAll('#files .file-title')]
       .filter((t) => t.offsetParent !== null && ((t.scrollWidth > t.clientWidth + 1 && t.clientWidth < 48) || t.getBoundingClientRect().right > panel.right))
       .map((t) => t.firstChild.textContent.trim());
     return { width: Math.round(panel.width), cut, innerWidth: window.innerWidth };`,
  );
}

// The toolbar's button that shows and hides the tree: its centre and the arrow it shows.
function treeToggle(shell) {
  return shell.execute(
    `const b = document.querySelector('.app-toolbar button');
     const r = b.getBoundingClientRect();
     return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), arrow: b.querySelector('.q-icon').textContent.trim() };`,
  );
}

describe("the page tree by hand in the desktop window", () => {
  let shell;
  let windowId;
  before(async () => {
    shell = await startShell({ home: makeHome() });
    windowId = await findWindow();
    await signInToFirstProject(shell, "tree@example.com", "Tree by Hand");
    // what the creation wrote has been saved
    await waitFor("a saved tree", async () => (await treeRows(shell)).every((r) => !r.starred), { timeout: 30000 });
  });
  after(async () => {
    await shell?.close();
  });

  const rowAt = (title, part) =>
    waitFor(`the row "${title}"`, () => titleCentre(shell, title, part)).catch(async (error) => {
      throw new Error(`${error.message}; screenshot ${await screenshot(shell, `no row ${title}`)}`);
    });

  async function click(title, part) {
    const at = await rowAt(title, part);
    await xdotool("mousemove", "--window", windowId, at.x, at.y);
    await sleep(250);
    await xdotool("click", 1);
  }

  async function resize(width, height) {
    await xdotool("windowsize", "--sync", windowId, width, height).catch(() => xdotool("windowsize", windowId, width, height));
    await waitFor(`the page at ${width} px`, () => shell.execute("return window.innerWidth === arguments[0];", [width]));
    // the panels follow a resize once it has settled
    await sleep(800);
  }

  it("opens pages, the trash bin among them, without marking anything unsaved", async () => {
    // a star shown for a moment counts too: a save soon clears it again
    await shell.execute(`
      window.__starred = [];
      const look = () => document.querySelectorAll('#files [data-file-id]').forEach((r) => {
        if ([...r.children].some((c) => c.textContent.trim() === '*')) window.__starred.push(r.querySelector('.file-title').firstChild.textContent.trim());
      });
      new MutationObserver(look).observe(document.getElementById('files'), { subtree: true, childList: true, characterData: true });
      return 1;`);
    for (const title of ["Trash Bin", "Act 2", "Act 3", "Chapter 1", "Research"]) {
      await click(title);
      await waitFor(`the page "${title}" open`, () =>
        shell.execute("return document.querySelector('#fileHeader input')?.value === arguments[0];", [title]),
      );
      // the editor takes the page in and the window paints it
      await sleep(1500);
    }
    // the bin opened and closed in the tree by the button before its title
    const nothingInside = () => shell.execute("return document.getElementById('files').innerText.includes('Nothing inside');");
    for (const open of [true, false]) {
      await click("Trash Bin", "button");
      await waitFor(`the trash bin ${open ? "open" : "closed"} in the tree`, async () => (await nothingInside()) === open);
      await sleep(1000);
    }
    const shot = await screenshot(shell, "pages opened");
    const starred = await shell.execute("return [...new Set(window.__starred)];");
    assert.deepEqual(starred, [], `pages marked unsaved by opening them (screenshot ${shot})`);
  });

  it("moves a row dragged at an ordinary speed onto another page the first time, selecting nothing and leaving nothing behind", async () => {
    await resize(1024, 768);
    const from = await rowAt("Act 3");
    const to = await rowAt("Act 1");
    // a hand on the mouse: press, a quarter of a second across, release on the target
    await xdotool("mousemove", "--window", windowId, from.x, from.y);
    await sleep(150);
    await xdotool("mousedown", 1);
    const steps = 8;
    for (let i = 1; i <= steps; i++) {
      await xdotool("mousemove", "--window", windowId, from.x + Math.round(((to.x - from.x) * i) / steps), from.y + Math.round(((to.y - from.y) * i) / steps));
      await sleep(30);
      if (i === steps / 2) {
        // the screen as it is mid-drag: the drag image beside the pointer
        const file = (await screenshot(shell, "drag start")).replace(/\.png$/, "-screen.png");
        await run("import", ["-window", "root", file]).catch(() => undefined);
      }
    }
    await sleep(100);
    await xdotool("mouseup", 1);
    await sleep(800);

    const shot = await screenshot(shell, "after the drop");
    const rows = (await treeRows(shell)).map((r) => `${r.indent} ${r.title}`);
    assert.deepEqual(
      rows.slice(0, 5),
      ["tree-padding-0 Manuscript", "tree-padding-1 Act 1", "tree-padding-2 Chapter 1", "tree-padding-2 Act 3", "tree-padding-1 Act 2"],
      `the tree after the drop (screenshot ${shot})`,
    );
    const left = await shell.execute(`
      const files = document.getElementById('files');
      return { selected: window.getSelection().toString(),
               strips: files.querySelectorAll('.drop-box').length,
               targets: files.querySelectorAll('.bg-drag-hover').length,
               faded: [...files.querySelectorAll('[data-file-id]')].filter((r) => r.style.opacity !== '' && r.style.opacity !== '1').length };`);
    assert.deepEqual(left, { selected: "", strips: 0, targets: 0, faded: 0 }, `after the drop (screenshot ${shot})`);
  });
  it("keeps readable titles in the tree at 800 x 600 and at 768 px", async () => {
    for (const [width, height] of [[800, 600], [768, 700]]) {
      await resize(width, height);
      // the pointer off the tree: a row under it shows its buttons in its title's place
      await xdotool("mousemove", "--window", windowId, width - 20, height - 20);
      await sleep(300);
      const seen = await treeReadability(shell);
      const shot = await screenshot(shell, `tree at ${width}`);
      assert.deepEqual(seen.cut, [], `titles cut at ${width} px (screenshot ${shot})`);
      assert.ok(seen.width >= 140, `the tree is ${seen.width} px wide at ${width} px (screenshot ${shot})`);
    }
  });

  it("shows the tree again at 1024 px after a phone-wide window, and one click on the arrow hides or shows it", async () => {
    await resize(390, 700);
    await screenshot(shell, "phone wide");
    await resize(1024, 768);
    const back = await treeReadability(shell);
    const shot = await screenshot(shell, "back at 1024");
    assert.ok(back.width >= 250, `the tree is ${back.width} px wide back at 1024 px (screenshot ${shot})`);
    assert.deepEqual(back.cut, []);
    assert.equal((await treeToggle(shell)).arrow, "chevron_left");

    for (const [arrow, shown] of [["chevron_right", false], ["chevron_left", true]]) {
      const toggle = await treeToggle(shell);
      await xdotool("mousemove", "--window", windowId, toggle.x, toggle.y);
      await sleep(200);
      await xdotool("click", 1);
      await waitFor(`the arrow "${arrow}"`, async () => (await treeToggle(shell)).arrow === arrow);
      await sleep(500);
      const { width } = await treeReadability(shell);
      assert.equal(width >= 250, shown, `one click left the tree ${width} px wide`);
    }
  });

});
