// A project made from the "story" template, saved, and opened again on another device: the same tree.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, newWriter, openCloudProject, openProjectName, openSignedIn, readTree, row } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

describe('reopening a project', () => {
  it('shows the same tree on another device after a project made from "story" was saved', async () => {
    const writer = await newWriter(harness, 'reopen@example.com');
    const { page: first } = await openSignedIn(harness, { writer });
    await createProject(first, { name: 'Harbour Lights', template: 'Fiction' });
    await row(first, 'Manuscript').waitFor();

    const made = await readTree(first);
    expect(await openProjectName(first)).toBe('Harbour Lights');
    expect(made.map((p) => p.title)).toEqual([
      'Manuscript', 'Act 1', 'Chapter 1', 'Act 2', 'Act 3', 'Characters', 'Places', 'Notes', 'Research', 'Trash Bin',
    ]);
    // the project reached the backend whole
    await expect.poll(async () => (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST').length).toBe(1);
    const [saved] = (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST');
    for (const page of made) expect(saved.body).toContain(page.id);

    const { page: second } = await openSignedIn(harness, { writer });
    await openCloudProject(second, 'Harbour Lights');
    await row(second, 'Manuscript').waitFor();

    expect(await openProjectName(second)).toBe('Harbour Lights');
    expect(await readTree(second)).toEqual(made);
  });
});
