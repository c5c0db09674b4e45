// Notifications raised outside components (a store, the backend client, the pack import) show in
// the page, where the writer reads them.
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, notification, openSignedIn, row, selectPage, typeInEditor, walkCreator } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

async function openRowMenu(page: Page, title: string) {
  await row(page, title).hover();
  await row(page, title).locator('.mdi-dots-horizontal').click();
}

async function confirmDialog(page: Page) {
  await page.locator('.q-dialog').getByRole('button', { name: 'OK' }).click();
}

describe('notifications from stores and services', () => {
  it("shows the creator's name check from the backend client's notifier", async () => {
    const { page } = await openSignedIn(harness);
    await walkCreator(page, { name: 'Tide', importPrompts: false });
    await notification(page, 'Project name must be at least 5 characters long.').waitFor();
    // nothing was made
    expect((await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST')).toEqual([]);
  });

  it('shows a failed project upload, the files store moving a page out of the trash, and the pack import finishing', async () => {
    const { page } = await openSignedIn(harness);
    const created = createProject(page, { name: 'Tide Tables', template: 'Fiction' });
    // the pack import that project creation runs
    await notification(page, 'Import finished!').waitFor({ timeout: 60_000 });
    await created;

    // the backend client's failure: the page's save is refused
    const [made] = (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST');
    const { projectId } = JSON.parse(made.body) as { projectId: string };
    await harness.backend.script(`Project/Projects/${projectId}/Files`, { status: 500, body: 'down' });
    await selectPage(page, 'Chapter 1');
    await typeInEditor(page, 'The tide turned.');
    await notification(page, 'Project upload failed. It will be retried.').waitFor({ timeout: 30_000 });

    // the files store: into the trash and back
    await openRowMenu(page, 'Act 2');
    await page.getByText('Delete', { exact: true }).click();
    await confirmDialog(page);
    await row(page, 'Trash Bin').locator('button').first().click();
    await openRowMenu(page, 'Act 2');
    await page.getByText('Restore', { exact: true }).click();
    await notification(page, 'Act 2 has been restored.').waitFor();
    expect(await notification(page, 'Notification failed').count()).toBe(0);
  });

  it("asks for the model of a starter pack's prompts that name none, in a dialog of the pack import", async () => {
    // the starter pack, with its first prompt package naming no model
    const [starter] = JSON.parse(fs.readFileSync('stand-ins/content/fixtures/packs.json', 'utf8')) as {
      id: number;
      data: { promptPackages: { modelIdToUse?: string }[] };
    }[];
    delete starter.data.promptPackages[0].modelIdToUse;
    await harness.content.script(`items/Packs/${starter.id}`, { body: { data: starter } });

    const { page } = await openSignedIn(harness);
    const created = createProject(page, { name: 'Chosen Words', template: 'Fiction' });
    const asked = dialog(page, 'Select default AI model for these prompts');
    await asked.waitFor({ timeout: 60_000 });
    expect(await asked.locator('.q-dialog__title').innerText()).toBe('Import prompts');
    await asked.locator('.q-radio', { hasText: 'GPT-4o mini' }).click();
    await asked.getByRole('button', { name: 'OK' }).click();
    await asked.waitFor({ state: 'hidden' });
    await notification(page, 'Import finished!').waitFor({ timeout: 30_000 });
    await created;
  });
});
