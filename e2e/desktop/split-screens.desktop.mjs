// Each screen split off the first one, opened once soon after start-up in the real window (they
// load meanwhile, while the page is idle): it shows its content and answers.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, sleep, startShell, waitFor } from "./lib/shell-session.mjs";
import {
  answerGtkDialog,
  clickButton,
  clickXPath,
  continueAsGuest,
  FICTION_CARD,
  findWindow,
  focusEditor,
  nameNewProject,
  openPage,
  projectTreeShown,
  startDefaultStandIns,
  untilPresent,
  waitToSee,
  xdotool,
} from "./lib/face-world.mjs";

let standIns;
before(async () => {
  standIns = await startDefaultStandIns();
});
after(async () => {
  await standIns?.stop();
});

describe("each split-off screen on its first opening", () => {
  let shell;
  let home;
  before(async () => {
    home = makeHome();
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
  });

  // a loaded machine may take many seconds to show what was typed or opened
  const shows = (selector, text) =>
    waitToSee(
      shell,
      `${selector} showing "${text}"`,
      () =>
        shell.execute(
          "return [...document.querySelectorAll(arguments[0])].some((e) => e.offsetParent !== null && e.innerText.includes(arguments[1]));",
          [selector, text],
        ),
      { timeout: 60000 },
    );
  const gone = (selector) =>
    waitFor(`${selector} closed`, () => shell.execute("return !document.querySelector(arguments[0]);", [selector]));

  it("opens the writing-style step, the settings, the hub, the prompt selector and the editor's AI menu", async () => {
    await continueAsGuest(shell);
    // the creator's writing-style step, with its styles to choose from
    await nameNewProject(shell, "Split Screens");
    await untilPresent(shell, FICTION_CARD, "Continue");
    await clickXPath(shell, FICTION_CARD, "the Fiction template");
    await untilPresent(shell, "//button[normalize-space(.)='Skip']", "Continue");
    const styles = await waitFor("the writing styles", () =>
      shell.execute("return [...document.querySelectorAll('.writing-style-selector [data-test=\"style-card\"]')].filter((c) => c.offsetParent !== null).length;"),
    );
    assert.ok(styles > 1, `${styles} writing styles shown`);
    await clickButton(shell, "Skip");
    await clickButton(shell, "Create Project");
    await answerGtkDialog("Save File", join(home, "split-screens.tolva"));
    await projectTreeShown(shell);

    // the settings dialog, then the hub
    await clickXPath(shell, "//*[@id='settingsButton']", "the Settings button");
    await shows(".app-settings", "Project Settings");
    await clickXPath(shell, "//*[contains(@class, 'app-settings')]//button[@aria-label='Close']", "the settings' Close button");
    await gone(".app-settings");
    await clickXPath(shell, "//*[@id='hubButton']", "the hub button");
    await shows(".prompt-marketplace", "Tolvane Hub");
    await xdotool("key", "Escape");
    await gone(".prompt-marketplace");

    // a paragraph typed and selected: the selection menu's AI prompts, then Alt+P
    const editor = await openPage(shell, "Chapter 1");
    const windowId = await findWindow();
    const line = "The fog horn sounded twice";
    await focusEditor(shell, editor, windowId);
    await xdotool("key", "ctrl+End");
    await xdotool("type", "--delay", 15, line);
    await shows(".tiptap p", line);
    await xdotool("key", "shift+Home");
    await clickXPath(shell, "//*[contains(@class, 'bubble-menu')]//button[.//*[contains(@class, 'mdi-creation-outline')]]", "the selection menu's AI prompts");
    await shows(".ai-menu-popup #promptSelectorCategories", "New Prompt");
    await xdotool("key", "Escape");
    await gone(".ai-menu-popup");
    // back in the page, Alt+P (pressed again should the closing menu have taken it)
    await shell.command("POST", `/element/${editor}/click`, {});
    await xdotool("windowfocus", "--sync", windowId);
    await waitFor('"Prompt selector (ALT + P)"', async () => {
      await xdotool("key", "alt+p");
      await sleep(1500);
      return shell.execute(
        "return [...document.querySelectorAll('.q-dialog')].some((e) => e.innerText.includes('Prompt selector (ALT + P)'));",
      );
    }, { timeout: 30000 });
    await shows(".q-dialog #promptSelectorCategories", "New Prompt");
  });
});
