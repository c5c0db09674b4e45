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

export async function findWindow(name = "Tolvane") {
  return waitFor("the shell window", async () => {
    const out = await xdotool(
      "search",
      "--onlyvisible",
      "--name",
      `^${name}$`,
    ).catch(() => "");
    return out.split("\n").filter(Boolean)[0];
  });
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
export function clickButton(shell, label, within = "") {
  return clickXPath(
    shell,
    `${within}//button[normalize-space(.)=${xpathLiteral(label)}]`,
    `the "${label}" button`,
  );
}

async function standsStill(shell, id) {
  const rect = () => shell.command("GET", `/element/${id}/rect`);
  const before = await rect();
  await new Promise((r) => setTimeout(r, 120));
  const after = await rect();
  return ["x", "y", "width", "height"].every((k) => before[k] === after[k]);
}

export async function clickXPath(shell, xpath, what = xpath) {
  let unsettled = 0;
  let refused = null;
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
            refused = error;
          }
        }
        return false;
      },
      { interval: 250 },
    );
  } catch (error) {
    const shot = await screenshot(shell, what).catch(() => null);
    throw new Error(`${error.message}; the last refusal: ${refused?.message ?? "none"}${shot ? `; screenshot ${shot}` : ""}`);
  }
}

// The window as it is now, as a PNG beside the runner's logs (or in the temporary folder).
export async function screenshot(shell, what) {
  const png = await shell.command("GET", "/screenshot");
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
  try {
    await waitFor(
      `${label} to lead on`,
      async () => {
        const found = await shell.command("POST", "/elements", {
          using: "xpath",
          value: xpath,
        });
        if (found.length) return true;
        await clickButton(shell, label).catch(() => undefined);
        return false;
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
      await clickButton(shell, "Close Tour").catch(() => undefined);
      return false;
    },
    { timeout: 60000, interval: 500 },
  );
}

// The creator's steps after the name: the first template, no writing style, create.
async function walkCreatorSteps(shell) {
  const card = "//*[contains(concat(' ', @class, ' '), ' template-card ')]";
  await untilPresent(shell, card, "Continue");
  await clickXPath(shell, card, "a template");
  await untilPresent(shell, "//button[normalize-space(.)='Skip']", "Continue");
  await clickButton(shell, "Skip");
  await clickButton(shell, "Create Project");
}

// Through the creator's steps with the first template; the creator may still be fading in.
export async function createProject(shell, name) {
  // without a project the list may come first; it may still be fading in
  const nameField =
    "//input[@data-testid='project-name' or ancestor::*[@data-testid='project-name']]";
  const input = await waitFor(
    "the project name field",
    async () => {
      const found = await shell.command("POST", "/elements", {
        using: "xpath",
        value: nameField,
      });
      if (found.length) return Object.values(found[0])[0];
      await clickButton(shell, "New Project").catch(() => undefined);
      return null;
    },
    { timeout: 60000, interval: 500 },
  );
  await shell.command("POST", `/element/${input}/value`, { text: name });
  await walkCreatorSteps(shell);
  await waitFor("the project tree", () =>
    shell.execute(
      "return [...document.querySelectorAll('#files [data-file-id]')].some((r) => r.innerText.includes('Chapter 1'));",
    ),
  );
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
  await waitFor(`"Logged in as ${email}"`, () =>
    shell.execute("return document.body.innerText.includes(arguments[0]);", [`Logged in as ${email}`]),
    // the account's loading takes its time on a busy machine
    { timeout: 60000 },
  );
  await typeInto(
    shell,
    "//input[@data-testid='project-name' or ancestor::*[@data-testid='project-name']]",
    projectName,
  );
  await walkCreatorSteps(shell);
  await waitFor(
    "the creator to close",
    async () => (await dialogText(shell, "Writing Style")) === null,
    { timeout: 60000 },
  );
  await passWelcome(shell);
}

// Takes the GTK dialog of that title as it opened: its folder and its proposed name.
export async function acceptGtkDialog(title) {
  const found = await findWindow(title);
  await xdotool("windowfocus", "--sync", found);
  await sleep(700);
  await xdotool("key", "Return");
}
