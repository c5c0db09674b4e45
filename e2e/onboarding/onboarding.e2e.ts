// A new writer's first project: the welcome sequence, the tour list and the guided tour over the
// real interface, as the writer sees them in Chromium against the stand-ins.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, newcomer, openCloudProject, openSignedIn, selectPage, walkCreator, type Writer } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});
beforeEach(async () => {
  await harness.backend.reset();
});

const welcome = (page: Page) => page.locator('.welcome-dialog-bg');
const tourList = (page: Page) => dialog(page, 'Tolvane App Tour');
const popover = (page: Page) => page.locator('.driver-popover');

/** The rows of the tour list: each tutorial's button text and whether its mark shows. */
async function tourMarks(page: Page): Promise<Record<string, boolean>> {
  await tourList(page).waitFor();
  return tourList(page)
    .locator('.tutorial-row')
    .evaluateAll((rows) =>
      Object.fromEntries(
        rows.map((row) => [(row.querySelector('.q-btn')?.textContent ?? '').trim(), row.querySelector('.mdi-check') !== null]),
      ),
    );
}

async function openTourList(page: Page, writer: Writer) {
  await page.getByRole('button', { name: writer.email }).click();
  await page.getByText('Tutorial / App Tour', { exact: true }).click();
  await tourList(page).waitFor();
}

/** Lets the page take in what it has received: two frames after the last answer. */
const settle = (page: Page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

const projectCreatedReports = async () =>
  (await harness.backend.log('User/State')).filter((r) => JSON.parse(r.body || '{}').projectCreated === true);

describe('onboarding', () => {
  it('welcomes a first project once: welcome, thanks, "Get Started" to the tour list; not again after a reload', async () => {
    const { page } = await openSignedIn(harness, { writer: await newcomer(harness) });
    await createProject(page, { name: 'First Light' });

    await welcome(page).getByText('Welcome to Tolvane!').waitFor({ timeout: 15_000 });
    // persistent: Escape does not end it
    await page.keyboard.press('Escape');
    await welcome(page).getByText('Thank you for being an early adopter.').waitFor({ timeout: 15_000 });
    await welcome(page).getByText('Welcome to').waitFor({ state: 'detached' });
    const getStarted = welcome(page).getByRole('button', { name: 'Get Started' });
    await getStarted.waitFor({ timeout: 15_000 });
    await expect.poll(() => welcome(page).innerText()).toContain('Consider watching the App Tour and other tutorials to get the most out of it.');
    await getStarted.click();

    await welcome(page).waitFor({ state: 'hidden' });
    expect(Object.keys(await tourMarks(page))).toEqual([
      'First steps',
      'Writing with AI',
      'Brainstorming with AI',
      'Outlining & Planning',
      'Create AI Prompts',
    ]);
    await tourList(page).getByRole('button', { name: 'Close Tour' }).click();
    await tourList(page).waitFor({ state: 'hidden' });
    expect(await projectCreatedReports()).toHaveLength(1);

    // after a reload the writer goes on working, and a second project is not welcomed again
    await page.reload();
    await openCloudProject(page, 'First Light');
    const userRecord = page.waitForResponse((r) => r.url().endsWith('/User/UserInfo'), { timeout: 60_000 });
    await walkCreator(page, { name: 'Second Light' });
    await (await userRecord).finished();
    await page.locator('#files [data-file-id]').first().waitFor();
    await settle(page);
    expect(await welcome(page).count()).toBe(0);
    expect(await projectCreatedReports()).toHaveLength(1);
  });

  it('does not welcome a project whose writer record cannot be read, and keeps the welcome for later', async () => {
    const { page } = await openSignedIn(harness, { writer: await newcomer(harness) });
    await harness.backend.script('User/UserInfo', ...Array.from({ length: 5 }, () => ({ status: 503, body: 'offline' })));
    const userRecord = page.waitForResponse((r) => r.url().endsWith('/User/UserInfo'), { timeout: 60_000 });
    await createProject(page, { name: 'Quiet Start' });
    await (await userRecord).finished();
    await settle(page);
    expect(await welcome(page).count()).toBe(0);
    expect(await projectCreatedReports()).toHaveLength(0);
  });

  it('walks the first-steps tour to its end, back to the tour list with its mark, which a reload keeps', async () => {
    const { page, writer } = await openSignedIn(harness);
    await createProject(page, { name: 'Tour Guide' });
    await selectPage(page, 'Chapter 1');

    await openTourList(page, writer);
    expect(await tourMarks(page)).toMatchObject({ 'First steps': false });
    await tourList(page).getByRole('button', { name: 'First steps' }).click();
    await tourList(page).waitFor({ state: 'hidden' });

    const titles: string[] = [];
    const card = page.locator('#fakePromptResult');
    const placeholderWhile: Record<string, boolean> = {};
    for (;;) {
      const title = (await popover(page).locator('.driver-popover-title').innerText()).trim();
      titles.push(title);
      placeholderWhile[title] = await card.isVisible();
      const next = popover(page).locator('.driver-popover-next-btn');
      const last = title === "That's it!";
      await next.click();
      if (last) break;
      await popover(page).locator('.driver-popover-title').filter({ hasNotText: title }).waitFor();
    }
    // the project has no project agents: the step that would point at their button is left out
    expect(titles).toEqual(['Your Files', 'Open AI Prompts', 'AI Prompts', 'AI Prompt Result', 'Use Prompt Result', "That's it!"]);
    // the placeholder result shows from the step that points at it until "Use Prompt Result" is passed
    expect(placeholderWhile).toEqual({
      'Your Files': false,
      'Open AI Prompts': false,
      'AI Prompts': false,
      'AI Prompt Result': true,
      'Use Prompt Result': true,
      "That's it!": false,
    });

    // the tour's end brings the list back, the first tutorial marked
    await popover(page).waitFor({ state: 'hidden' });
    expect(await tourMarks(page)).toMatchObject({ 'First steps': true, 'Writing with AI': false });
    await tourList(page).getByRole('button', { name: 'Close Tour' }).click();
    await tourList(page).waitFor({ state: 'hidden' });

    await page.reload();
    await openCloudProject(page, 'Tour Guide');
    await settle(page);
    expect(await popover(page).count()).toBe(0);
    expect(await tourList(page).count()).toBe(0);
    await openTourList(page, writer);
    expect(await tourMarks(page)).toMatchObject({ 'First steps': true, 'Writing with AI': false });
  });

  it('closing the tour early brings the tour list back; a demo is marked when it starts', async () => {
    const { page, writer } = await openSignedIn(harness);
    await createProject(page, { name: 'Short Walk' });
    await openTourList(page, writer);
    await tourList(page).getByRole('button', { name: 'First steps' }).click();
    await popover(page).locator('.driver-popover-title', { hasText: 'Your Files' }).waitFor();
    await popover(page).locator('.driver-popover-close-btn').click();
    await popover(page).waitFor({ state: 'hidden' });


    await tourList(page).getByRole('button', { name: 'Brainstorming with AI' }).click();
    const player = dialog(page, 'Tolvane App-Tour');
    await player.getByRole('button', { name: 'Finish' }).click();
    await player.waitFor({ state: 'hidden' });
    expect(await tourMarks(page)).toEqual({
      'First steps': true,
      'Writing with AI': false,
      'Brainstorming with AI': true,
      'Outlining & Planning': false,
      'Create AI Prompts': false,
    });
  });
});
