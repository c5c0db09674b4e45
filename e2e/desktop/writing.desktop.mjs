// A writer types a page of several paragraphs in the real window: every paragraph stays on the
// screen as it is written, and the project file holds them in order. A long chapter pasted into
// it stays painted wherever the writer scrolls to and types. The prompt list of the
// settings and the style cards of the variables then read clearly in the same window.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import llamaTokenizer from "llama-tokenizer-js";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  answerGtkDialog,
  clickButton,
  clickXPath,
  createProject,
  darkShare,
  findElement,
  findWindow,
  screenshot,
  startDefaultStandIns,
  xdotool,
} from "./lib/face-world.mjs";

let standIns;
before(async () => {
  standIns = await startDefaultStandIns();
});
after(async () => {
  await standIns?.stop();
});

describe("writing a page of several paragraphs", () => {
  let shell;
  let home;
  before(async () => {
    home = makeHome();
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
  });

  it("keeps every typed paragraph painted and writes them in order", async () => {
    // one click: a second sign-in while the first is under way starts the creator again
    await findElement(shell, "//button[normalize-space(.)='Continue as guest']", "the sign-in form");
    await clickButton(shell, "Continue as guest");
    // signing in and loading what follows takes long when several shells share a loaded machine
    await waitFor("the greeting", () => shell.execute("return document.body.innerText.includes('Logged in as guest');"), {
      timeout: 60000,
    });
    const file = join(home, "paragraphs.tolva");
    await createProject(shell, "Paragraphs");
    await answerGtkDialog("Save File", file);
    await waitFor("the project file", () => existsSync(file), { timeout: 30000 });

    await clickXPath(
      shell,
      "//*[@id='files']//*[@data-file-id][contains(normalize-space(.), 'Chapter 1')]",
      "the page Chapter 1",
    );
    const editor = await findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
    const windowId = await findWindow();
    await waitFor("the editor's focus", async () => {
      await shell.command("POST", `/element/${editor}/click`, {});
      await xdotool("windowfocus", "--sync", windowId);
      await sleep(200);
      return shell.execute("return !!document.activeElement?.closest('.tiptap');");
    });
    const lines = ["North", "East", "South", "West"].map((wind) => `The ${wind} wind found the harbour`);
    for (const line of lines) {
      await xdotool("type", "--delay", 15, line);
      await xdotool("key", "Return");
    }

    // innerText is empty for a block the engine skips painting: what the writer cannot see
    const painted = () =>
      shell.execute("return [...document.querySelectorAll('.tiptap p')].map((p) => p.innerText.trim()).filter(Boolean);");
    await waitFor("the last typed line in the page", async () => (await painted()).includes(lines.at(-1)));
    assert.deepEqual(await painted(), lines);

    const saved = await waitFor(
      "the typed lines in the project file",
      () => {
        const record = JSON.parse(readFileSync(file, "utf8"));
        const page = record.data.files.find((p) => p.title === "Chapter 1");
        return page?.content.includes(lines.at(-1)) ? page.content : null;
      },
      { timeout: 20000, interval: 500 },
    );
    const order = lines.map((line) => saved.indexOf(line));
    assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), saved);

    // the page's token count, from the tokenizer's own worker, shows under the pointer
    const info = await findElement(shell, "//*[contains(@class, 'page-info')]", "the page information");
    const rect = await shell.command("GET", `/element/${info}/rect`);
    await shell.command("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
        { type: "pointerMove", origin: "viewport", x: Math.round(rect.x + rect.width / 2), y: Math.round(rect.y + rect.height / 2) },
      ] }],
    });
    const count = `~${llamaTokenizer.encode(saved).length} tokens`;
    await waitFor(`the count "${count}"`, async () =>
      (await shell.execute("return document.querySelector('.page-info').innerText.trim();")) === count,
    );
  });

  it("keeps a long pasted chapter painted where the writer scrolls and types", async () => {
    const windowId = await findWindow();
    const words = ["the", "keeper", "climbed", "to", "the", "lamp", "while", "rain", "beat", "on", "glass"];
    const chapter = Array.from({ length: 300 }, (_, n) =>
      `Paragraph ${n + 1}: ${Array.from({ length: 60 }, (_, i) => words[(n + i) % words.length]).join(" ")}.`,
    );
    // the clipboard is served while the paste asks for it
    const clipboard = spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", "text/plain"], { stdio: ["pipe", "ignore", "ignore"] });
    clipboard.stdin.end(chapter.join("\n"));
    try {
      await sleep(500);
      await xdotool("windowfocus", "--sync", windowId);
      await xdotool("key", "ctrl+End", "ctrl+v");
      await waitFor(
        "the pasted chapter in the page",
        () => shell.execute("return document.querySelector('.tiptap').textContent.includes(arguments[0]);", [chapter.at(-1)]),
        { timeout: 30000 },
      );
    } finally {
      clipboard.kill();
    }

    // the paragraphs inside the editor's view, each with what shows of it on the screen
    const shown = async () => {
      await sleep(800);
      const blocks = await shell.execute(`
        const editor = document.querySelector('.tiptap');
        let view = editor.parentElement;
        while (view && view.scrollHeight <= view.clientHeight + 1) view = view.parentElement;
        const area = (view ?? document.documentElement).getBoundingClientRect();
        const top = Math.max(area.top, 0);
        const bottom = Math.min(area.bottom, window.innerHeight);
        // the box of the text itself: a short line fills little of its paragraph's width
        const textBox = (p) => { const range = document.createRange(); range.selectNodeContents(p); return range.getBoundingClientRect(); };
        return [...editor.querySelectorAll(':scope > p')].flatMap((p) => {
          const r = p.getBoundingClientRect();
          if (r.top < top || r.bottom > bottom || r.height < 4) return [];
          const t = textBox(p);
          const box = t.width > 0 ? t : r;
          return [{ text: p.innerText.trim(), box: { x: Math.round(box.left), y: Math.round(box.top), width: Math.max(1, Math.round(box.width)), height: Math.max(1, Math.round(box.height)) } }];
        });`);
      const out = [];
      for (const { text, box } of blocks) out.push({ text: text.slice(0, 20), dark: await darkShare(windowId, box) });
      return out;
    };
    // a block the engine skips shows nothing at all; a painted line of text is well above this
    const unpainted = (blocks) => blocks.filter((b) => !b.text || b.dark < 0.005);
    const places = [
      ["the end, where the paste left the caret", async () => {}],
      ["the start", () => xdotool("key", "ctrl+Home")],
      [
        "the middle, scrolled to with the caret at the start",
        () => shell.execute("document.querySelectorAll('.tiptap > p')[150].scrollIntoView({ block: 'center' });"),
      ],
    ];
    for (const [where, go] of places) {
      await go();
      const blocks = await shown();
      assert.ok(blocks.length > 0, `no paragraph in view at ${where}`);
      assert.deepEqual(unpainted(blocks), [], `unpainted at ${where}`);
    }

    // typed at the start of the long page: the words show as they come
    await xdotool("key", "ctrl+Home");
    const typed = "Storm at the point. ";
    await xdotool("type", "--delay", 60, typed);
    await xdotool("key", "ctrl+Home");
    const blocks = await shown();
    // on a busy machine the window may lose a key of the line: its start is enough to find the block
    const first = blocks.find((b) => b.text.startsWith(typed.slice(0, 8)));
    const shot = first && first.dark >= 0.005 ? null : await screenshot(shell, "typed at the start").catch(() => null);
    assert.ok(!shot, `the typed words do not show: ${JSON.stringify(blocks.slice(0, 3))}; screenshot ${shot}`);
    assert.deepEqual(unpainted(blocks), [], "unpainted after typing at the start");
  });

  it("shows each prompt's name in the settings list clear of its selects and buttons", async () => {
    await clickXPath(shell, "//*[@id='settingsButton']", "Settings");
    await waitFor("the imported prompts in the list", () =>
      shell.execute("return document.querySelectorAll('.prompt-settings-item .q-select').length > 3;"),
    );
    const overlaps = await shell.execute(`
      const hit = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      return [...document.querySelectorAll('.prompt-settings-item')].flatMap((item) => {
        const title = item.querySelector('.prompt-settings-title');
        const range = document.createRange();
        range.selectNodeContents(title);
        const words = [...range.getClientRects()];
        const others = [...item.querySelectorAll('.q-select, .q-btn')].map((el) => el.getBoundingClientRect());
        return words.some((w) => others.some((o) => hit(w, o))) ? [title.innerText] : [];
      });`);
    assert.deepEqual(overlaps, []);
    await xdotool("key", "Escape");
    await waitFor("the settings to close", async () => !(await shell.execute("return !!document.querySelector('.prompt-settings-item');")));
  });

  it("shows the writing-style cards with their names and the whole of their Use buttons", async () => {
    await clickXPath(shell, "//button[normalize-space(.)='Variables']", "Variables");
    await clickXPath(
      shell,
      "//*[contains(@class, 'q-dialog')]//*[contains(@class, 'q-item')][.//*[normalize-space(.)='WritingStyle']]",
      "the WritingStyle variable",
    );
    await waitFor("the style cards", () => shell.execute("return document.querySelectorAll('[data-test=style-card] [data-test=use]').length > 0;"));
    const faults = await shell.execute(`
      const inside = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 && a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
      const hit = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const textRects = (el) => { const r = document.createRange(); r.selectNodeContents(el); return [...r.getClientRects()]; };
      return [...document.querySelectorAll('[data-test=style-card]')].filter((card) => card.getBoundingClientRect().width > 0).flatMap((card) => {
        const use = card.querySelector('[data-test=use]');
        const button = use.getBoundingClientRect();
        const name = card.querySelector('.style-name');
        const cut = textRects(use.querySelector('.q-btn__content')).some((r) => !inside(r, button));
        const covered = textRects(name).some((r) => hit(r, button));
        return cut || covered ? [name.innerText + (cut ? ': Use cut' : '') + (covered ? ': name under Use' : '')] : [];
      });`);
    assert.deepEqual(faults, []);
  });
});
