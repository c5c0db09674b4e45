// Two devices of one writer on the same cloud project: what one saves shows up in the other
// through the project hub, without reopening anything.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type AppPage, type Harness } from '../lib/harness.ts';
import { createVerifiedUser } from '../../stand-ins/lib/identityClient.ts';
import { passWelcome, readTree } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const row = (page: Page, title: string): Locator => page.locator('#files [data-file-id]', { hasText: title }).first();

async function signIn(page: Page, email: string, password: string) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.locator('#q-notify').getByText(`Logged in as ${email}`).waitFor();
}

/** A page's row in the tree as shown. */
async function shownPage(page: Page, id: string) {
  const found = (await readTree(page)).find((r) => r.id === id);
  return found ? { title: found.title, unsaved: found.unsaved } : null;
}

const joined = (app: AppPage) => app.waitForConsole('[FileStore] Connected to SignalR for project:', 20_000);

describe('the project hub between two browsers', () => {
  it('shows a page typed in one browser in the other\'s tree and editor after its save', async () => {
    const email = 'two-devices@example.com';
    const password = 'Secret123';
    await createVerifiedUser(harness.standIns.identity.url, email, password);

    const first = await harness.openApp();
    await signIn(first.page, email, password);
    await first.page.getByLabel('Enter Project Name...').fill('Tide Tables');
    await first.page.getByRole('button', { name: 'Continue' }).click();
    await first.page.getByText('Fiction', { exact: true }).click();
    await first.page.getByRole('button', { name: 'Continue' }).click();
    await first.page.getByRole('button', { name: 'Skip' }).click();
    await first.page.getByRole('button', { name: 'Create Project' }).click();
    await row(first.page, 'Chapter 1').waitFor();
    await joined(first);
    await passWelcome(first.page);

    const second = await harness.openApp({ browser: await harness.openBrowser() });
    await signIn(second.page, email, password);
    await second.page.getByText('Tide Tables', { exact: true }).click();
    await row(second.page, 'Chapter 1').waitFor();
    await joined(second);
    // the second device has the chapter open, clean
    await row(second.page, 'Chapter 1').click();
    await second.page.locator('.tiptap').waitFor();
    const chapterId = await row(second.page, 'Chapter 1').getAttribute('data-file-id');
    expect(chapterId).toBeTruthy();

    // both devices sit in the project's group on the hub
    const connections = await harness.backend.get<{ open: boolean; groups: string[] }[]>('hub');
    expect(connections.filter((c) => c.open && c.groups.length === 1)).toHaveLength(2);

    // the first device renames the chapter and writes in it
    await row(first.page, 'Chapter 1').click();
    const title = first.page.locator('#fileHeader input');
    await title.fill('The Ebb');
    await first.page.locator('.tiptap').click();
    await first.page.keyboard.type('The water left the harbour at dawn.');

    // after the quick save reaches the backend, the second device takes the page in place
    await second.waitForConsole(`[FileStore] Auto-refreshed file: ${chapterId}`, 30_000);
    await expect.poll(() => second.page.locator('.tiptap').innerText(), { timeout: 15_000 }).toContain('The water left the harbour at dawn.');
    await row(second.page, 'The Ebb').waitFor();
    expect(await shownPage(second.page, chapterId!)).toEqual({ title: 'The Ebb', unsaved: false });

    // the hub cuts every connection: both devices come back into the group by themselves
    await harness.backend.post('hub-drop', {});
    await second.waitForConsole('[SignalR] Reconnected successfully', 20_000);
    await expect
      .poll(async () => (await harness.backend.get<{ open: boolean; groups: string[] }[]>('hub')).filter((c) => c.open && c.groups.length === 1).length, {
        timeout: 15_000,
      })
      .toBe(2);
    await first.page.locator('.tiptap').click();
    await first.page.keyboard.press('End');
    await first.page.keyboard.type(' The gulls followed.');
    await expect.poll(() => second.page.locator('.tiptap').innerText(), { timeout: 20_000 }).toContain('The gulls followed.');

    expect(second.errors).toEqual([]);
    expect(first.errors).toEqual([]);
  });
});
