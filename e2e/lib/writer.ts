// What a writer does in the browser, through the page only: sign in with the login form, make or
// open projects, pick a page, type, and read what the page shows (notifications, dialogs, the tree).
import fs from 'node:fs';
import type { Locator, Page } from 'playwright-core';
import { createVerifiedUser } from '../../stand-ins/lib/identityClient.ts';
import type { AppPage, Harness } from './harness.ts';
import type { LaunchedBrowser } from './browser.ts';

export const PASSWORD = 'Secret123';

export interface Writer {
  email: string;
  password: string;
  uid: string;
  /** an ID token of the account (an hour long), for what "another device" does over REST */
  idToken: string;
}

let made = 0;

/** A verified e-mail account on the Auth emulator that has made no project yet: its first one opens the welcome sequence. */
export async function newcomer(harness: Harness, email?: string, password = PASSWORD): Promise<Writer> {
  const address = email ?? `writer-${process.pid}-${++made}@example.com`;
  const user = await createVerifiedUser(harness.standIns.identity.url, address, password);
  return { email: address, password, uid: user.uid, idToken: user.idToken };
}

/** What the backend stand-in is told by another device of the writer. */
async function reportToBackend(harness: Harness, writer: Writer, path: string, body?: unknown): Promise<void> {
  const answer = await fetch(`${harness.standIns.backend.url}${path}`, {
    method: 'POST',
    headers: { Authorization: writer.idToken, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`${path}: ${answer.status} ${await answer.text()}`);
}

/**
 * A verified e-mail account (a fresh address unless one is given) of a writer who has made a project
 * before, on another device: making one here goes straight to it, without the welcome sequence.
 */
export async function newWriter(harness: Harness, email?: string, password = PASSWORD): Promise<Writer> {
  const writer = await newcomer(harness, email, password);
  await reportToBackend(harness, writer, 'User/OnLogin');
  await reportToBackend(harness, writer, 'User/State', { projectCreated: true });
  return writer;
}

// the first page of a fresh browser can take a while to boot
const BOOT_TIMEOUT = 60_000;

/** Signs in with the login form and waits for the greeting. */
export async function signIn(page: Page, writer: Pick<Writer, 'email' | 'password'>): Promise<void> {
  const email = page.getByLabel('Email', { exact: true });
  await email.waitFor({ timeout: BOOT_TIMEOUT });
  await email.fill(writer.email);
  await page.getByLabel('Password', { exact: true }).fill(writer.password);
  await page.getByRole('button', { name: 'Login' }).click();
  await notification(page, `Logged in as ${writer.email}`).waitFor({ timeout: 30_000 });
}

/** A writer (new unless given) signed in on a device of their own: a browser with a fresh profile. */
export async function openSignedIn(
  harness: Harness,
  options: { writer?: Writer; browser?: LaunchedBrowser } = {},
): Promise<AppPage & { writer: Writer; browser: LaunchedBrowser }> {
  const writer = options.writer ?? (await newWriter(harness));
  const browser = options.browser ?? (await harness.openBrowser());
  const app = await harness.openApp({ browser });
  await signIn(app.page, writer);
  return { ...app, writer, browser };
}

// --- notifications and dialogs -------------------------------------------------------------

/** The notifications on screen whose text contains `text` (message or caption). */
export function notification(page: Page, text: string | RegExp): Locator {
  return page.locator('#q-notify .q-notification').filter({ hasText: text });
}

/** Every notification on screen, message and caption joined by a new line. */
export async function notifications(page: Page): Promise<string[]> {
  return page.locator('#q-notify .q-notification').evaluateAll((items) =>
    items.map((item) =>
      [item.querySelector('.q-notification__message'), item.querySelector('.q-notification__caption')]
        .map((part) => (part?.textContent ?? '').trim())
        .filter(Boolean)
        .join('\n'),
    ),
  );
}

/**
 * From now on, records each caption a notification with this message shows, however briefly (the
 * steps of a download may show a moment only); `captionsShown` gives them in order.
 */
export async function recordCaptions(page: Page, message: string): Promise<void> {
  await page.evaluate((message) => {
    const shown: string[] = [];
    (window as unknown as { captionsShown: string[] }).captionsShown = shown;
    const record = () => {
      for (const note of document.querySelectorAll('#q-notify .q-notification')) {
        if (note.getBoundingClientRect().width === 0 || !note.querySelector('.q-notification__message')?.textContent?.includes(message)) continue;
        const caption = (note.querySelector('.q-notification__caption')?.textContent ?? '').trim();
        if (shown[shown.length - 1] !== caption) shown.push(caption);
      }
    };
    new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
  }, message);
}

export function captionsShown(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { captionsShown: string[] }).captionsShown);
}

/** An open dialog that shows `text`. */
export function dialog(page: Page, text: string | RegExp): Locator {
  return page.locator('.q-dialog').filter({ hasText: text });
}

/** Goes through the welcome sequence that a first project opens, and closes the tour list after it. */
export async function passWelcome(page: Page): Promise<void> {
  // the sequence takes some 7 seconds before it offers to go on
  await page.getByRole('button', { name: 'Get Started' }).click({ timeout: 30_000 });
  await page.getByRole('button', { name: 'Close Tour' }).click();
  await dialog(page, 'Tolvane App Tour').waitFor({ state: 'hidden' });
}

// --- projects ------------------------------------------------------------------------------

export type Template = 'Fiction' | 'Non-Fiction';

export interface NewProject {
  name: string;
  template?: Template;
  /** false stores it in a local file (a download in a plain browser). */
  cloud?: boolean;
  /** the creator's "Import recommended AI prompts" switch; on by default, as the creator has it */
  importPrompts?: boolean;
  /** a built-in writing style to choose in the creator, by its name without the emoji; none skips the step */
  style?: string;
}

const projectList = (page: Page) => page.getByText('Projects:', { exact: true });
const creatorName = (page: Page) => page.getByLabel('Enter Project Name...');
// the open project's button above the file tree
const projectButton = (page: Page) => page.locator('div.column:has(> #files) > .q-btn:has(.ellipsis)');

/** Opens the project selection from the file tree's project button unless it is open already. */
export async function openProjectSelection(page: Page): Promise<void> {
  if (await projectList(page).isVisible()) return;
  if (await creatorName(page).isVisible()) return;
  await projectButton(page).click();
  await projectList(page).waitFor();
}

/** Fills the project creator step by step and clicks "Create Project"; waits for nothing after. */
export async function walkCreator(page: Page, project: NewProject): Promise<void> {
  await creatorName(page).or(projectList(page)).or(projectButton(page)).first().waitFor({ timeout: BOOT_TIMEOUT });
  if (!(await creatorName(page).isVisible())) {
    await openProjectSelection(page);
    await page.getByRole('button', { name: 'New Project' }).click();
  }
  await creatorName(page).fill(project.name);
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.locator('.template-card').getByText(project.template ?? 'Fiction', { exact: true }).click();
  await page.getByRole('button', { name: 'Continue' }).click();
  if (project.style) {
    await page.locator('[data-test="style-card"]', { has: page.locator('.style-name', { hasText: project.style }) }).click();
    await page.getByRole('button', { name: 'Continue' }).click();
  } else {
    await page.getByRole('button', { name: 'Skip' }).click();
  }
  if (project.cloud === false) await page.getByText('Store Project on Tolvane Cloud (recommended)').click();
  if (project.importPrompts === false) await page.getByText('Import recommended AI prompts from Tolvane Hub (recommended)').click();
  await page.getByRole('button', { name: 'Create Project' }).click();
}

/** Makes a project with the creator. Returns the saved file's text for a local project in a plain browser. */
export async function createProject(page: Page, project: NewProject): Promise<{ localFile: string | null }> {
  const download = project.cloud === false ? page.waitForEvent('download', { timeout: BOOT_TIMEOUT + 30_000 }) : null;
  await walkCreator(page, project);
  let localFile: string | null = null;
  if (download) {
    const saved = await (await download).path();
    localFile = fs.readFileSync(saved, 'utf8');
  }
  await page.locator('#files [data-file-id]').first().waitFor({ timeout: 30_000 });
  return { localFile };
}

/** Opens a cloud project by its name from the project selection. */
export async function openCloudProject(page: Page, name: string): Promise<void> {
  // without an open project the app opens the selection by itself
  await projectList(page).or(projectButton(page)).first().waitFor({ timeout: BOOT_TIMEOUT });
  await openProjectSelection(page);
  await page.locator('.q-dialog .q-item', { hasText: name }).getByText(name, { exact: true }).click();
  await projectList(page).waitFor({ state: 'hidden' });
  await page.locator('#files [data-file-id]').first().waitFor({ timeout: 30_000 });
}

// --- the file tree and the editor ----------------------------------------------------------

/** The tree row of the first page with this title. */
export function row(page: Page, title: string): Locator {
  return page.locator('#files [data-file-id]', { has: page.locator('.ellipsis', { hasText: title }) }).first();
}

export interface TreeRow {
  id: string;
  title: string;
  /** the id of the row it is shown under, null at the top */
  parentId: string | null;
  /** marked unsaved ("*") */
  unsaved: boolean;
  /** the page's icon name as shown (mdi-…), null without one */
  icon: string | null;
  /** the context badge's text, null without one */
  badge: string | null;
  /** a fixed page (the template's own, the trash bin): it cannot be dragged */
  fixed: boolean;
}

/** The rows of the file tree as shown, in order (collapsed pages hide their children). */
export async function readTree(page: Page): Promise<TreeRow[]> {
  // a hovered row shows an arrow in place of its icon
  await page.mouse.move(0, 0);
  return page.locator('#files [data-file-id]').evaluateAll((rows) => {
    // the rows are drawn flat, indented by depth: a row's parent is the nearest row above it one level up
    const levelOf = (el: Element) => Number(/tree-padding-(\d+)/.exec(el.className)?.[1] ?? 0);
    return rows.map((el, i) => {
      const level = levelOf(el);
      const parentRow = rows.slice(0, i).reverse().find((above) => levelOf(above) === level - 1) ?? null;
      const icon = el.querySelector('.q-btn .q-icon');
      const iconName = icon ? Array.from(icon.classList).find((c) => c.startsWith('mdi-')) ?? icon.textContent?.trim() ?? null : null;
      const badge = el.querySelector('.q-badge:not([style*="width: 8px"])');
      return {
        id: el.getAttribute('data-file-id') ?? '',
        title: (el.querySelector('.ellipsis')?.textContent ?? '').trim(),
        parentId: parentRow?.getAttribute('data-file-id') ?? null,
        unsaved: Array.from(el.querySelectorAll(':scope > span')).some((s) => s.textContent?.trim() === '*'),
        icon: iconName || null,
        badge: badge ? (badge.textContent ?? '').trim() : null,
        fixed: el.getAttribute('draggable') !== 'true',
      };
    });
  });
}

/** Titles of the pages marked unsaved. */
export async function unsavedTitles(page: Page): Promise<string[]> {
  return (await readTree(page)).filter((r) => r.unsaved).map((r) => r.title);
}

/** The open project's name, as the button above the tree shows it. */
export async function openProjectName(page: Page): Promise<string> {
  return (await projectButton(page).locator('.ellipsis').innerText()).trim();
}

export const editor = (page: Page): Locator => page.locator('.tiptap');

/** Clicks a page in the tree and waits until the editor shows it. */
export async function selectPage(page: Page, title: string): Promise<void> {
  await row(page, title).click();
  await editor(page).waitFor();
  // the title field shows the page once it is open
  await page.waitForFunction((t) => (document.querySelector('#fileHeader input') as HTMLInputElement | null)?.value === t, title);
}

/**
 * Types into the open page's editor, at its end unless told otherwise; `inOnePiece` puts the text in
 * with one input, as a paste does, so that no save can take only a part of it.
 */
export async function typeInEditor(page: Page, text: string, options: { atEnd?: boolean; inOnePiece?: boolean } = {}): Promise<void> {
  await editor(page).click();
  if (options.atEnd !== false) await page.keyboard.press('Control+End');
  if (options.inOnePiece) await page.keyboard.insertText(text);
  else await page.keyboard.type(text);
}

export function editorText(page: Page): Promise<string> {
  return editor(page).innerText();
}

// --- what the stand-ins received, and another device's changes -----------------------------

async function backendCall<T>(harness: Harness, writer: Writer, method: string, path: string, body?: unknown): Promise<T> {
  const answer = await fetch(`${harness.settings.backendBaseUrl}${path}`, {
    method,
    headers: { Authorization: writer.idToken, 'Content-Type': 'application/json', Accept: 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status} ${text}`);
  return (text ? JSON.parse(text) : null) as T;
}

/**
 * The id of the writer's cloud project with this name, as the backend lists it; the backend logs
 * an upload as it arrives, and lists the project a moment later.
 */
export async function cloudProjectId(harness: Harness, writer: Writer, name: string, timeout = 15000): Promise<string> {
  const end = Date.now() + timeout;
  for (;;) {
    const list = await backendCall<{ projectId: string; projectName: string }[]>(harness, writer, 'GET', 'Project/Projects');
    const found = list.find((p) => p.projectName === name);
    if (found) return found.projectId;
    if (Date.now() > end) throw new Error(`no cloud project "${name}" for ${writer.email}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/**
 * Changes the writer's saved settings of a cloud project at the backend, as another device
 * would (models, prompts, prompt roles). The app sees them when it opens the project next.
 */
export async function changeCloudSettings(
  harness: Harness,
  writer: Writer,
  name: string,
  change: (settings: Record<string, unknown>) => void,
): Promise<void> {
  const projectId = await cloudProjectId(harness, writer, name);
  const record = await backendCall<{ userSettings: Record<string, unknown> | null }>(harness, writer, 'GET', `Project/Projects/${projectId}`);
  const settings = { ...(record.userSettings ?? {}) };
  change(settings);
  await backendCall(harness, writer, 'POST', `Project/Projects/${projectId}/UserProjectSettings`, settings);
}

/** Bodies of the backend requests (prompt runs left out) that hold a text: what a save sent. */
export async function savesHolding(harness: Harness, text: string): Promise<string[]> {
  const log = await harness.backend.log();
  return log.filter((r) => !r.path.startsWith('Prompt/') && r.body.includes(text)).map((r) => r.body);
}

// --- projects put at the backend, as another device made them --------------------------------

/** A cloud model of the backend stand-in that needs no key. */
export const CLOUD_WRITER_MODEL = {
  id: 'cloud_writer',
  name: 'Tolvane Writer',
  modelName: 'tolvane-writer',
  type: 'cloud',
  enabled: true,
  downloaded: true,
  args: { apiCallType: 'chat', inferenceEngine: '' },
  contextSize: 32768,
  defaultTemperature: 0.7,
  defaultMaxTokens: 200,
  promptTimes: 1,
};

/** Uploads a cloud project with these pages and user settings for the user of the ID token. */
export async function storeCloudProject(
  harness: Harness,
  idToken: string,
  name: string,
  files: Record<string, unknown>[],
  userSettings: Record<string, unknown>,
): Promise<void> {
  const projectId = crypto.randomUUID();
  const record = {
    projectName: name,
    projectId,
    data: { projectId, projectName: name, projectType: 'story', projectSettings: { syncToCloud: true }, variables: [], files },
    userSettings,
  };
  const answer = await fetch(`${harness.standIns.backend.url}Project/Projects`, {
    method: 'POST',
    headers: { Authorization: idToken, 'Content-Type': 'application/json' },
    body: JSON.stringify(record),
  });
  if (!answer.ok) throw new Error(`storing the project: ${answer.status} ${await answer.text()}`);
}

/** A new verified writer whose stored project is opened in a fresh browser at its page "Chapter 1". */
export async function openStoredProject(
  harness: Harness,
  email: string,
  name: string,
  files: Record<string, unknown>[],
  userSettings: Record<string, unknown>,
): Promise<Page> {
  const user = await createVerifiedUser(harness.standIns.identity.url, email, PASSWORD);
  await storeCloudProject(harness, user.idToken, name, files, userSettings);
  const { page } = await harness.openApp({ browser: await harness.openBrowser() });
  await signIn(page, { email, password: PASSWORD });
  await openCloudProject(page, name);
  await selectPage(page, 'Chapter 1');
  return page;
}
