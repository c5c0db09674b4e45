// A project made from the "story" template, saved, and opened again on another device: the same tree.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createVerifiedUser } from '../../stand-ins/lib/identityClient.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

async function signIn(page: Page, email: string, password: string) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  // the greeting after the sign-in (the project list names the account too)
  await page.locator('#q-notify').getByText(`Logged in as ${email}`).waitFor();
}

interface StoredPage {
  id: string;
  title: string;
  parentId: string | null;
  order: number;
  icon: string | null;
  isStatic: boolean;
  contextType: string | null;
}

/** The open project's pages in pre-order, as the store holds them. */
function openTree(page: Page): Promise<{ projectName: string | null; pages: StoredPage[] }> {
  return page.evaluate(() => {
    type Node = StoredPage & { children?: Node[]; settings?: { contextType?: { label: string } } };
    const files = (window.__TOLVANE_TEST__?.store.state.value as { files?: { projectName: string | null; files: Node[] } }).files;
    const pages: StoredPage[] = [];
    const walk = (nodes: Node[]) => {
      for (const n of nodes) {
        pages.push({
          id: n.id,
          title: n.title,
          parentId: n.parentId ?? null,
          order: n.order,
          icon: n.icon,
          isStatic: !!n.isStatic,
          contextType: n.settings?.contextType?.label ?? null,
        });
        walk(n.children ?? []);
      }
    };
    walk(files?.files ?? []);
    return { projectName: files?.projectName ?? null, pages };
  });
}

describe('reopening a project', () => {
  it('shows the same tree on another device after a project made from "story" was saved', async () => {
    const email = 'reopen@example.com';
    const password = 'Secret123';
    await createVerifiedUser(harness.standIns.identity.url, email, password);

    const { page: first } = await harness.openApp();
    await signIn(first, email, password);
    await first.getByLabel('Enter Project Name...').fill('Harbour Lights');
    await first.getByRole('button', { name: 'Continue' }).click();
    await first.getByText('Fiction', { exact: true }).click();
    await first.getByRole('button', { name: 'Continue' }).click();
    await first.getByRole('button', { name: 'Skip' }).click();
    await first.getByRole('button', { name: 'Create Project' }).click();
    await first.locator('#files [data-file-id]', { hasText: 'Manuscript' }).first().waitFor();

    const made = await openTree(first);
    expect(made.projectName).toBe('Harbour Lights');
    expect(made.pages.map((p) => p.title)).toEqual([
      'Manuscript', 'Act 1', 'Chapter 1', 'Act 2', 'Act 3', 'Characters', 'Places', 'Notes', 'Research', 'Trash Bin',
    ]);
    // the project reached the backend whole
    await expect.poll(async () => (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST').length).toBe(1);

    const other = await harness.openBrowser();
    const { page: second } = await harness.openApp({ browser: other });
    await signIn(second, email, password);
    await second.getByText('Harbour Lights', { exact: true }).click();
    await second.locator('#files [data-file-id]', { hasText: 'Manuscript' }).first().waitFor();

    const reopened = await openTree(second);
    expect(reopened).toEqual(made);
  });
});
