// Quick saves that keep failing: the writer is told at once, by one notification that stays until
// a save goes through.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, notification, notifications, openSignedIn, savesHolding, selectPage, typeInEditor } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const NOT_SAVED = 'Your work is not being saved.';
const FAILED_SAVES = 4;

describe('saves that keep failing', () => {
  it('show one lasting notification from the first failure until a save succeeds', async () => {
    // a retry shares the backend's log with the failed attempt: only this attempt's uploads count
    const posts = async () => (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST');
    const earlier = (await posts()).length;
    const { page } = await openSignedIn(harness);
    await createProject(page, { name: 'Rainy Pier', template: 'Fiction' });
    const uploads = async () => (await posts()).slice(earlier);
    await expect.poll(async () => (await uploads()).length, { timeout: 30_000 }).toBe(1);
    const [upload] = await uploads();
    const projectId = (JSON.parse(upload.body) as { projectId: string }).projectId;
    const pageSaves = `Project/Projects/${projectId}/Files`;
    const sent = async () => (await harness.backend.log(pageSaves)).length;

    await selectPage(page, 'Chapter 1');
    // the backend refuses the next page saves, as a full disk or a broken server would
    const before = await sent();
    await harness.backend.script(pageSaves, ...Array.from({ length: FAILED_SAVES }, () => ({ status: 500, body: 'disk full' })));
    await typeInEditor(page, 'The pier was wet.');

    await notification(page, NOT_SAVED).waitFor();
    expect(await sent()).toBeLessThanOrEqual(before + 2);
    // the next refusals keep the one notification
    await expect.poll(sent, { timeout: 30_000 }).toBeGreaterThanOrEqual(before + FAILED_SAVES);
    expect((await notifications(page)).filter((text) => text.startsWith(NOT_SAVED))).toHaveLength(1);

    // the save after them goes through, and the notification goes away
    await notification(page, NOT_SAVED).waitFor({ state: 'detached', timeout: 30_000 });
    expect((await savesHolding(harness, 'The pier was wet.')).length).toBeGreaterThan(0);
  });
});
