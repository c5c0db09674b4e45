// What the desktop tests of the application's face share: the stand-ins on their default ports in
// a child process, a window manager on the test display, page lookups by visible text, and the real
// pointer through xdotool.
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { after, before } from "node:test";

import { sleep, waitFor } from "./shell-session.mjs";

const run = promisify(execFile);
const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const BACKEND = "http://127.0.0.1:5050";

async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once("exit", r));
  child.kill("SIGTERM");
  await Promise.race([gone, sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null)
    child.kill("SIGKILL");
}

// The release web build knows only the default addresses, so the stand-ins take them; their data
// stays in a folder of this run.
export async function startDefaultStandIns() {
  const dataHome = mkdtempSync(join(tmpdir(), "tolvane-face-stand-ins-"));
  const child = spawn(
    process.execPath,
    ["--import", "tsx", join(repo, "stand-ins/start.ts")],
    {
      cwd: repo,
      env: { ...process.env, XDG_DATA_HOME: dataHome },
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
  const log = [];
  child.stdout.on("data", (c) => log.push(c.toString()));
  child.stderr.on("data", (c) => log.push(c.toString()));
  try {
    await waitFor(
      "the stand-ins",
      () => {
        if (child.exitCode !== null)
          throw new Error(`the stand-ins ended: ${log.join("")}`);
        return log.join("").includes("[stand-ins] running");
      },
      { timeout: 60000, interval: 200 },
    );
  } catch (error) {
    await stopChild(child);
    throw error;
  }
  const updatesDir = join(dataHome, "tolvane-stand-ins/backend/updates");
  mkdirSync(updatesDir, { recursive: true });

  const control = async (what, body) => {
    const res = await fetch(`${BACKEND}/__control/${what}`, {
      method: body === undefined ? "GET" : "POST",
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!res.ok)
      throw new Error(
        `backend control ${what}: ${res.status} ${await res.text()}`,
      );
    return res.json();
  };
  return {
    updatesDir,
    log,
    backendLog: () => control("log"),
    script: (path, answers) => control("script", { path, answers }),
    reset: () => control("reset", {}),
    stop: () => stopChild(child),
  };
}

// Without a window manager nothing maximises a window; openbox also carries out move drags.
export async function startWindowManager() {
  const child = spawn("openbox", ["--sm-disable"], {
    stdio: "ignore",
    env: process.env,
  });
  await sleep(1000);
  if (child.exitCode !== null)
    throw new Error(`openbox ended at once (${child.exitCode})`);
  return { stop: () => stopChild(child) };
}

// For a whole test file: the stand-ins with no update on offer, and a window manager. The answer's
// `standIns` are there once the file's tests run.
export function standInsWithWindowManager() {
  const world = { standIns: null };
  let wm;
  before(async () => {
    world.standIns = await startDefaultStandIns();
    rmSync(join(world.standIns.updatesDir, "Data.json"), { force: true });
    wm = await startWindowManager();
  });
  after(async () => {
    await wm?.stop();
    await world.standIns?.stop();
  });
  return world;
}

export async function xdotool(...args) {
  const { stdout } = await run("xdotool", args.map(String));
  return stdout.trim();
}

// A save dialog opens once the page has done what comes before it (a new project made and laid
// out), which takes long when several shells share a loaded machine.
export async function findWindow(name = "Tolvane", { timeout = 60000 } = {}) {
  try {
    return await waitFor(`the window "${name}"`, () => shownWindow(name), { timeout });
  } catch (error) {
    // which windows there were instead tells a dialog that never opened from one under another name
    throw new Error(`${error.message}; windows shown: ${(await shownWindowNames()).join(" | ") || "none"}`);
  }
}

// The first visible window of that exact name, if there is one now.
export async function shownWindow(name) {
  const out = await xdotool("search", "--onlyvisible", "--name", `^${name}$`).catch(() => "");
  return out.split("\n").filter(Boolean)[0];
}

async function shownWindowNames() {
  const ids = (await xdotool("search", "--onlyvisible", "--name", ".").catch(() => "")).split("\n").filter(Boolean);
  const names = await Promise.all(ids.map((id) => xdotool("getwindowname", id).catch(() => "?")));
  return names.map((name, i) => `${ids[i]} ${JSON.stringify(name)}`);
}

// Opens a page from the tree; gives its editor once the page header names it (until then the
// editor shown may be the one of the page open before, about to be replaced).
export async function openPage(shell, title) {
  await clickXPath(
    shell,
    `//*[@id='files']//*[@data-file-id][contains(normalize-space(.), ${xpathLiteral(title)})]`,
    `the page ${title}`,
  );
  await waitFor(`the page ${title} open`, () =>
    shell.execute("return document.querySelector('#fileHeader input')?.value === arguments[0];", [title]),
  );
  return findElement(shell, "//*[contains(@class, 'tiptap')]", "the editor");
}

// Clicks into the page's editor until it has the keyboard focus, so that keys typed with xdotool
// land in it.
export async function focusEditor(shell, editor, windowId) {
  await waitFor("the editor's focus", async () => {
    await shell.command("POST", `/element/${editor}/click`, {});
    await xdotool("windowfocus", "--sync", windowId);
    await sleep(200);
    return shell.execute("return !!document.activeElement?.closest('.tiptap');");
  }, { timeout: 60000 });
}

// The window's client area on the screen.
export async function windowGeometry(id) {
  const out = await xdotool("getwindowgeometry", "--shell", id);
  const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, "m").exec(out)[1]);
  return {
    x: value("X"),
    y: value("Y"),
    width: value("WIDTH"),
    height: value("HEIGHT"),
  };
}

// The share of dark pixels in a part of the window as it is on the screen (0 to 1).
export async function darkShare(windowId, box) {
  const { stdout } = await run("/usr/bin/convert", [
    `x:${windowId}`, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "-colorspace", "gray",
    "-threshold", "50%", "-negate", "-format", "%[fx:mean]", "info:",
  ]);
  return Number(stdout.trim());
}

// The areas of the window drawn anew while `during` runs, as the X server reports them (rectangles
// within the window). The recording starts before `during` does and ends `settle` ms after it.
export async function redrawnAreas(windowId, during, { settle = 500 } = {}) {
  const recorder = spawn("/usr/bin/python3", [fileURLToPath(new URL("./damage.py", import.meta.url)), windowId]);
  let out = "";
  let errors = "";
  recorder.stdout.on("data", (chunk) => (out += chunk));
  const ready = new Promise((resolve, reject) => {
    recorder.stderr.on("data", (chunk) => {
      errors += chunk;
      if (errors.includes("ready")) resolve();
    });
    recorder.once("exit", () => reject(new Error(`the damage recorder ended: ${errors}`)));
  });
  const ended = new Promise((resolve) => recorder.once("exit", resolve));
  await ready;
  try {
    await during();
    await sleep(settle);
  } finally {
    recorder.stdin.end();
  }
  const code = await ended;
  if (code !== 0) throw new Error(`the damage recorder failed (${code}): ${errors}`);
  return JSON.parse(out);
}

// Press at a point of the window's client area, move in small steps, release: what a hand on
// the mouse does.
export async function pressMoveRelease(windowId, at, by) {
  await xdotool("mousemove", "--window", windowId, at.x, at.y);
  await sleep(150);
  await xdotool("mousedown", 1);
  await sleep(150);
  const steps = 8;
  for (let i = 0; i < steps; i++) {
    await xdotool(
      "mousemove_relative",
      "--",
      Math.round(by.x / steps),
      Math.round(by.y / steps),
    );
    await sleep(40);
  }
  await sleep(200);
  await xdotool("mouseup", 1);
  await sleep(500);
}

export const xpathLiteral = (text) =>
  text.includes("'") ? `"${text}"` : `'${text}'`;

// The first element matching an XPath, as a WebDriver element id.
export async function findElement(shell, xpath, what = xpath) {
  return waitFor(what, async () => {
    const found = await shell.command("POST", "/elements", {
      using: "xpath",
      value: xpath,
    });
    return found.length ? Object.values(found[0])[0] : null;
  });
}

// Dialogs fade in, so a click is tried again until the button takes it.
export function clickButton(shell, label, within = "", options = {}) {
  return clickXPath(
    shell,
    `${within}//button[normalize-space(.)=${xpathLiteral(label)}]`,
    `the "${label}" button`,
    options,
  );
}

// A click tried in a loop that checks for its outcome itself gives up soon, so that the loop
// looks again.
const TRY = { timeout: 5000 };

async function standsStill(shell, id) {
  const rect = () => shell.command("GET", `/element/${id}/rect`);
  const before = await rect();
  await new Promise((r) => setTimeout(r, 120));
  const after = await rect();
  return ["x", "y", "width", "height"].every((k) => before[k] === after[k]);
}

// A dialog or a step fades in for many seconds when several shells share a loaded machine.
export async function clickXPath(shell, xpath, what = xpath, { timeout = 60000 } = {}) {
  let unsettled = 0;
  const refusals = new Set();
  try {
    await waitFor(
      `a click on ${what}`,
      async () => {
        const found = await shell.command("POST", "/elements", {
          using: "xpath",
          value: xpath,
        });
        for (const element of found) {
          const id = Object.values(element)[0];
          try {
            // a dialog still opening moves its buttons: a click then lands beside them
            // (the same one again next round: the next one may be another card, not a copy);
            // something that never settles is clicked all the same
            if (unsettled < 4 && !(await standsStill(shell, id))) {
              unsettled += 1;
              return false;
            }
            await shell.command("POST", `/element/${id}/click`, {});
            return true;
          } catch (error) {
            // hidden or covered: the next one, or the next round
            refusals.add(error.message.replace(/node-[0-9A-F-]+/g, "…"));
          }
        }
        return false;
      },
      { interval: 250, timeout },
    );
  } catch (error) {
    const shot = await screenshot(shell, what).catch(() => null);
    const refused = refusals.size ? [...refusals].join(" | ") : "none";
    throw new Error(`${error.message}; unsettled ${unsettled} times; refused: ${refused}${shot ? `; screenshot ${shot}` : ""}`);
  }
}

// WebKit's driver takes its shot at the page's next painted frame. A page painted on the CPU paints
// only what changes, so a still page would keep the shot waiting until something moved: a dot of
// almost no colour changes at every frame until the shot is back.
const KEEP_PAINTING = `const dot = document.createElement('div');
  dot.dataset.tolvaneRepaint = '';
  dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;opacity:0.004';
  document.documentElement.appendChild(dot);
  let flip = false;
  const tick = () => {
    if (!dot.isConnected) return;
    dot.style.background = (flip = !flip) ? '#000' : '#fff';
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;
const STOP_PAINTING = "document.querySelectorAll('[data-tolvane-repaint]').forEach((dot) => dot.remove());";

// The window as it is now, as a PNG beside the runner's logs (or in the temporary folder).
export async function screenshot(shell, what) {
  await shell.execute(KEEP_PAINTING);
  let png;
  try {
    png = await shell.command("GET", "/screenshot");
  } finally {
    await shell.execute(STOP_PAINTING).catch(() => undefined);
  }
  const folder = process.env.TOLVANE_DESKTOP_LOG ? dirname(process.env.TOLVANE_DESKTOP_LOG) : tmpdir();
  const file = join(folder, `${Date.now()}-${what.replace(/[^A-Za-z0-9]+/g, "-").slice(0, 60)}.png`);
  writeFileSync(file, Buffer.from(png, "base64"));
  return file;
}

// The visible Quasar dialog whose text holds the given words, as its innerText; null when none.
export function dialogText(shell, words) {
  return shell.execute(
    `const cards = [...document.querySelectorAll('.q-dialog .q-card')].filter((c) => c.innerText.includes(arguments[0]));
     return cards.length ? cards[cards.length - 1].innerText : null;`,
    [words],
  );
}

// Types into the GTK dialog of that title once it shows, then presses Return.
export async function answerGtkDialog(title, text) {
  const found = await findWindow(title);
  await xdotool("windowfocus", "--sync", found);
  await xdotool("key", "ctrl+a");
  await xdotool("type", "--delay", 20, text);
  // the name entry's completion settles after the last key; an early Return is taken by it
  await sleep(700);
  await xdotool("key", "Return");
}

// Clicks the button until what it leads to is there ("Continue" takes no click until its step's
// check has seen the input).
export async function untilPresent(shell, xpath, label) {
  const present = async () => {
    const found = await shell.command("POST", "/elements", {
      using: "xpath",
      value: xpath,
    });
    return found.length > 0;
  };
  try {
    await waitFor(
      `${label} to lead on`,
      async () => {
        if (await present()) return true;
        await clickButton(shell, label, "", TRY).catch(() => undefined);
        // a click that led on leaves no button for the next try, which then looks for it in vain
        // until its own time is up: what the click led to counts all the same
        return present();
      },
      { timeout: 60000, interval: 500 },
    );
  } catch (error) {
    // what covered the button, or what the page showed instead
    const shot = await screenshot(shell, `${label} leads nowhere`).catch(() => null);
    const page = await pageState(shell, label).catch((e) => `unknown (${e.message})`);
    throw new Error(`${error.message}; the page: ${page}${shot ? `; screenshot ${shot}` : ""}`);
  }
}

// The dialogs open, the button of that label and what lies on its centre, as one line of JSON.
function pageState(shell, label) {
  return shell.execute(
    `const button = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === arguments[0]);
     const rect = button?.getBoundingClientRect();
     const top = rect ? document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2) : null;
     return JSON.stringify({
       dialogs: [...document.querySelectorAll('.q-dialog')].map((d) => d.innerText.replace(/\\s+/g, ' ').slice(0, 120)),
       button: rect ? { x: rect.x, y: rect.y, width: rect.width, height: rect.height, disabled: button.disabled } : null,
       onTop: top && !button.contains(top) ? top.outerHTML.slice(0, 160) : null,
     });`,
    [label],
  );
}

// A first project of an e-mail account is welcomed: the sequence offers "Get Started" after some
// seconds, and the tour list that follows is closed again.
export async function passWelcome(shell) {
  await clickButton(shell, "Get Started");
  // a click while the list still fades in goes nowhere
  await waitFor(
    "the tour list to close",
    async () => {
      if ((await dialogText(shell, "Tolvane App Tour")) === null) return true;
      await clickButton(shell, "Close Tour", "", TRY).catch(() => undefined);
      return false;
    },
    { timeout: 60000, interval: 500 },
  );
}

// Signs in as a guest. The sign-in dialog comes once the page has started, which takes long when
// several shells start on a loaded machine, and a click while it still fades in goes nowhere. Each
// click taken starts a sign-in of its own, which closes the dialog once the identity service has
// answered: the button is clicked again only when the dialog is still there half a minute later.
export async function continueAsGuest(shell) {
  await waitFor("the sign-in dialog", () => dialogText(shell, "Continue as guest"), { timeout: 60000 });
  let clickedAt = 0;
  await waitToSee(
    shell,
    "the sign-in dialog to close",
    async () => {
      if ((await dialogText(shell, "Continue as guest")) === null) return true;
      if (Date.now() - clickedAt > 30000) {
        const taken = await clickButton(shell, "Continue as guest", "", TRY).then(() => true, () => false);
        if (taken) clickedAt = Date.now();
      }
      return false;
    },
    { timeout: 90000, interval: 500 },
  );
}

// The creator's card of the Fiction template, whose manuscript holds "Chapter 1". Only this card:
// a click refused on one card (still fading in, covered) goes on to the next one.
export const FICTION_CARD =
  "//*[contains(concat(' ', @class, ' '), ' template-card ')][.//div[normalize-space(.)='Fiction']]";

// The creator's steps after the name up to its last: the Fiction template, no writing style.
async function walkCreatorToFinish(shell) {
  await untilPresent(shell, FICTION_CARD, "Continue");
  await clickXPath(shell, FICTION_CARD, "the Fiction template");
  await untilPresent(shell, "//button[normalize-space(.)='Skip']", "Continue");
  await clickButton(shell, "Skip");
}

// The creator's steps after the name: the Fiction template, no writing style, create.
export async function walkCreatorSteps(shell) {
  await walkCreatorToFinish(shell);
  await clickButton(shell, "Create Project");
}

const PROJECT_NAME_FIELD =
  "//input[@data-testid='project-name' or ancestor::*[@data-testid='project-name']]";

// Types a new project's name into the creator. Without a project the list may come first; either
// may still be fading in, and the field takes no typing until it is focusable.
export async function nameNewProject(shell, name) {
  await waitFor(
    "the project name field",
    async () => {
      const found = await shell.command("POST", "/elements", {
        using: "xpath",
        value: PROJECT_NAME_FIELD,
      });
      if (found.length) return true;
      await clickButton(shell, "New Project", "", TRY).catch(() => undefined);
      return false;
    },
    { timeout: 60000, interval: 500 },
  );
  await typeInto(shell, PROJECT_NAME_FIELD, name);
}

// The creator named and walked to its last step, "Create Project" not yet clicked.
export async function openCreatorFinish(shell, name) {
  await nameNewProject(shell, name);
  await walkCreatorToFinish(shell);
}

// Through the creator's steps with the Fiction template; a local project's save dialog is answered
// with `saveAs` when given (else the caller answers it).
export async function createProject(shell, name, { saveAs } = {}) {
  await nameNewProject(shell, name);
  await walkCreatorSteps(shell);
  if (saveAs) await answerGtkDialog("Save File", saveAs);
  await projectTreeShown(shell);
}

// The new project's pages in the tree. Making it (the template's prompts fetched and merged, its
// pages laid out) takes many seconds when several shells share a loaded machine.
export function projectTreeShown(shell) {
  return waitToSee(
    shell,
    "the project tree",
    () =>
      shell.execute(
        "return [...document.querySelectorAll('#files [data-file-id]')].some((r) => r.innerText.includes('Chapter 1'));",
      ),
    { timeout: 60000 },
  );
}

// waitFor for what the window should show; when it does not, the error says what had the focus and
// where a screenshot of the window is.
export async function waitToSee(shell, what, check, options) {
  try {
    return await waitFor(what, check, options);
  } catch (error) {
    const focused = await shell
      .execute("const e = document.activeElement; return e ? e.outerHTML.slice(0, 120) : null;")
      .catch(() => "unknown");
    const shot = await screenshot(shell, what).catch(() => null);
    throw new Error(`${error.message}; the focus on ${focused}${shot ? `; screenshot ${shot}` : ""}`);
  }
}

const IDENTITY = "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1";
const PASSWORD = "Secret123";

async function post(url, body, headers = {}) {
  const res = await fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...headers },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${url}: ${res.status} ${await res.text()}`);
  return res.json();
}

// Types into the first element matching an XPath; a form still fading in takes no typing until
// its field is focusable, so it is tried again.
export function typeInto(shell, xpath, text) {
  return waitFor(
    `typing into ${xpath}`,
    async () => {
      const id = await findElement(shell, xpath);
      await shell.command("POST", `/element/${id}/value`, { text });
      return true;
    },
    { timeout: 30000, interval: 500 },
  );
}

// A verified e-mail account on the identity stand-in that has never made a project.
export async function createVerifiedUser(email, password = PASSWORD) {
  const user = await post(`${IDENTITY}/accounts:signUp?key=demo-api-key`, {
    email,
    password,
    returnSecureToken: true,
  });
  await post(
    `${IDENTITY}/projects/demo-tolvane/accounts:update`,
    { localId: user.localId, emailVerified: true },
    { Authorization: "Bearer owner" },
  );
}

// A new writer signs in with the form and makes a first cloud project from the first template,
// with the recommended prompts; the welcome that follows is passed.
export async function signInToFirstProject(shell, email, projectName) {
  await createVerifiedUser(email);
  await typeInto(shell, "//input[@type='email']", email);
  await typeInto(shell, "//input[@type='password']", PASSWORD);
  // the driver's click on this button goes nowhere; the page's own click signs in
  await shell.execute(
    "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Login').click(); return 1;",
  );
  await loggedIn(shell, email);
  await typeInto(shell, PROJECT_NAME_FIELD, projectName);
  await walkCreatorSteps(shell);
  await waitFor(
    "the creator to close",
    async () => (await dialogText(shell, "Writing Style")) === null,
    { timeout: 60000 },
  );
  await passWelcome(shell);
}

// The greeting after a sign-in with the form; what comes after it (the account's records, the
// models) is loaded first, which takes long on a loaded machine.
export function loggedIn(shell, email) {
  return waitFor(
    `"Logged in as ${email}"`,
    () => shell.execute("return document.body.innerText.includes(arguments[0]);", [`Logged in as ${email}`]),
    { timeout: 60000 },
  );
}

// Takes the GTK dialog of that title as it opened: its folder and its proposed name.
export async function acceptGtkDialog(title) {
  const found = await findWindow(title);
  await xdotool("windowfocus", "--sync", found);
  await sleep(700);
  await xdotool("key", "Return");
}

