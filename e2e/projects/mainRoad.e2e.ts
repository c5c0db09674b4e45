// The road a writer walks: sign in, create a project from the "story" template, rearrange the
// tree, rename, trash and restore, write in a page, and find the text again after a reload.
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createVerifiedUser } from '../../stand-ins/lib/identityClient.ts';
import { notification, passWelcome, readTree } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const row = (page: Page, title: string): Locator => page.locator('#files [data-file-id]', { hasText: title }).first();

async function rootOrder(page: Page): Promise<string[]> {
  return page.locator('#files [data-file-id]').evaluateAll((rows) =>
    rows.map((r) => (r.querySelector('.ellipsis')?.textContent ?? '').trim()),
  );
}

/** Drags a row onto the drop strip along the top edge of another row, with the browser's drag events. */
async function dragBefore(page: Page, title: string, target: string) {
  const source = row(page, title);
  const transfer = await page.evaluateHandle(() => new DataTransfer());
  await source.dispatchEvent('dragstart', { dataTransfer: transfer });
  // the strips show once the drag has begun
  const strip = row(page, target).locator('xpath=preceding-sibling::div[@data-strip="before"]');
  await strip.waitFor();
  await strip.dispatchEvent('dragover', { dataTransfer: transfer });
  await strip.dispatchEvent('drop', { dataTransfer: transfer });
  await source.dispatchEvent('dragend', { dataTransfer: transfer });
}

async function openRowMenu(page: Page, title: string) {
  await row(page, title).hover();
  await row(page, title).locator('.mdi-dots-horizontal').click();
}

/** Where a page stands in the tree as shown: null when it is not shown. */
async function pageState(page: Page, title: string) {
  const found = (await readTree(page)).find((r) => r.title === title);
  return found ? { inTrash: found.parentId === '__trash_bin__' } : null;
}

async function signIn(page: Page, email: string, password: string) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.getByText(`Logged in as ${email}`).waitFor();
}

describe('the main road in the browser', () => {
  it('creates, rearranges, edits and keeps a story project', async () => {
    const email = 'writer@example.com';
    const password = 'Secret123';
    await createVerifiedUser(harness.standIns.identity.url, email, password);
    const { page } = await harness.openApp();

    await signIn(page, email, password);

    // a first-time writer is taken to the creator
    await page.getByLabel('Enter Project Name...').fill('My Story');
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.locator('.template-card').first().click();
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('button', { name: 'Skip' }).click();
    await page.getByRole('button', { name: 'Create Project' }).click();
    // a first project is welcomed
    await passWelcome(page);

    await row(page, 'Manuscript').waitFor();
    expect((await rootOrder(page)).slice(0, 3)).toEqual(['Manuscript', 'Act 1', 'Chapter 1']);

    // drag "Act 3" onto the strip before "Act 1"
    await dragBefore(page, 'Act 3', 'Act 1');
    await expect.poll(() => rootOrder(page)).toEqual(expect.arrayContaining(['Act 3']));
    const order = await rootOrder(page);
    expect(order.indexOf('Act 3')).toBeLessThan(order.indexOf('Act 1'));

    // rename "Act 2" from its menu
    await openRowMenu(page, 'Act 2');
    await page.getByText('Rename', { exact: true }).click();
    const renameInput = page.locator('.q-dialog input');
    await renameInput.fill('Act Two');
    await page.getByRole('button', { name: 'OK' }).click();
    await row(page, 'Act Two').waitFor();

    // move it to the trash and restore it
    await openRowMenu(page, 'Act Two');
    await page.getByText('Delete', { exact: true }).click();
    await page.getByText('Are you sure you want to move this file to trash? You can restore it later from the trash bin.').waitFor();
    await page.getByRole('button', { name: 'OK' }).click();
    await row(page, 'Trash Bin').locator('button').first().click(); // expand the bin
    await openRowMenu(page, 'Act Two');
    await expect.poll(() => pageState(page, 'Act Two')).toEqual({ inTrash: true });
    await page.getByText('Restore', { exact: true }).click();
    await notification(page, 'Act Two has been restored.').waitFor();
    await expect.poll(() => pageState(page, 'Act Two')).toEqual({ inTrash: false });

    // write in "Chapter 1"
    await row(page, 'Chapter 1').click();
    const editor = page.locator('.tiptap');
    await editor.click();
    await page.keyboard.type('It was a dark and stormy night.');
    // the quick save runs every 3 seconds; wait for the page to reach the backend
    await expect
      .poll(async () => JSON.stringify(await harness.backend.log()), { timeout: 15000 })
      .toContain('It was a dark and stormy night.');

    // the main screen in both themes, kept for a look (not compared)
    fs.mkdirSync('test-results', { recursive: true });
    for (const theme of ['first', 'second']) {
      await page.locator('.q-menu').waitFor({ state: 'detached' });
      await page.screenshot({ path: `test-results/main-screen-${theme}-theme.png` });
      await page.locator('.q-header').getByText(email).click();
      await page.getByText(/^(Light Mode|Dark Mode \(beta\))$/).click();
    }

    // a new start opens the project from the cloud list
    await page.reload();
    await page.getByText('Projects:').waitFor();
    await page.getByRole('button', { name: 'Open' }).first().click();
    await row(page, 'Chapter 1').click();
    await expect.poll(() => page.locator('.tiptap').innerText(), { timeout: 15000 }).toContain('It was a dark and stormy night.');
    expect(await pageState(page, 'Act Two')).toEqual({ inTrash: false });
  });
});
