// The prompt list of the settings dialog as a writer uses it: pages and search, a clone,
// two prompts on one shortcut, and a prompt exported and imported back.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { changeCloudSettings, createProject, notification, openCloudProject, openSignedIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const settings = (page: Page) => page.locator('.app-settings');
const titles = (page: Page) => settings(page).locator('.prompt-settings-title').allInnerTexts();
const card = (page: Page, title: string) =>
  settings(page).locator('.prompt-settings-item').filter({ has: page.locator('.prompt-settings-title', { hasText: new RegExp(`^${title}$`) }) });

/** Titles of the shown prompt cards that run under another part of their card's first row. */
function titlesUnderPickers(page: Page): Promise<string[]> {
  return settings(page)
    .locator('.prompt-settings-item')
    .evaluateAll((cards) =>
      cards
        .filter((card) => {
          const title = card.querySelector('.prompt-settings-title') as HTMLElement;
          const heading = title.parentElement as HTMLElement;
          const t = title.getBoundingClientRect();
          const overlaps = Array.from(heading.parentElement?.children ?? [])
            .filter((part) => part !== heading)
            .some((part) => {
              const b = part.getBoundingClientRect();
              return b.width > 0 && t.right > b.left && t.left < b.right && t.bottom > b.top && t.top < b.bottom;
            });
          return overlaps || title.scrollWidth > heading.clientWidth;
        })
        .map((card) => (card.querySelector('.prompt-settings-title')?.textContent ?? '').trim()),
    );
}

function prompt(n: number, extra: Record<string, unknown> = {}) {
  const title = `Tide ${String(n).padStart(2, '0')}`;
  return { id: `tide-${n}`, enabled: true, title, modelId: 'gpt_direct', promptType: 'general', userPrompt: `Write ${title}`, systemPrompt: '', category: 'Text', folder: '', parameters: [], settings: {}, ...extra };
}

it('pages, searches, clones above, warns of a shared shortcut and imports an exported prompt back', async () => {
  const { page, writer } = await openSignedIn(harness);
  await createProject(page, { name: 'Estuary', template: 'Fiction', importPrompts: false });
  await expect.poll(async () => (await harness.backend.log('Project/Projects')).some((r) => r.method === 'POST'), { timeout: 15000 }).toBe(true);
  await changeCloudSettings(harness, writer, 'Estuary', (s) => {
    s.models = [{ id: 'gpt_direct', name: 'GPT direct', modelName: 'gpt-4o-mini', type: 'cloud', enabled: true, downloaded: true, args: { apiCallType: 'chat', inferenceEngine: 'openai' } }];
    s.prompts = Array.from({ length: 14 }, (_, i) => prompt(i + 1, i === 0 || i === 1 ? { settings: { keyboardShortcut: 3 } } : {}));
    s.projectAgents = [{ id: 'pa1', title: 'Harbour Agent', promptId: 'tide-2', ignoreResultText: 'OK', isIndependent: false }];
  });
  await page.reload();
  await openCloudProject(page, 'Estuary');
  await page.locator('#settingsButton').click();
  await settings(page).waitFor();

  // twelve to a page
  await card(page, 'Tide 01').waitFor();
  await expect(titles(page)).resolves.toHaveLength(12);
  // each title can be read beside its pickers, in a wide window and in a narrow one
  for (const width of [1280, 1024, 800]) {
    await page.setViewportSize({ width, height: 800 });
    await expect.poll(() => titlesUnderPickers(page), { message: `${width} px` }).toEqual([]);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await settings(page).locator('.prompt-list-pages').getByRole('button', { name: '2', exact: true }).click();
  await expect.poll(() => titles(page)).toEqual(['Tide 13', 'Tide 14']);

  // a search goes back to page 1 and keeps the matching titles
  await settings(page).getByPlaceholder('Search in 14 prompts...').fill('tide 1');
  await expect.poll(() => titles(page)).toEqual(['Tide 10', 'Tide 11', 'Tide 12', 'Tide 13', 'Tide 14']);

  // a clone lands directly above its original and is listed while the search stands
  await card(page, 'Tide 12').getByRole('button', { name: 'Clone' }).click();
  await expect.poll(() => titles(page)).toEqual(['Tide 10', 'Tide 11', 'Tide 12 (clone)', 'Tide 12', 'Tide 13', 'Tide 14']);

  // two prompts on Alt+3: each card names the other
  await settings(page).getByPlaceholder('Search in 15 prompts...').fill('tide 0');
  for (const [mine, theirs] of [['Tide 01', 'Tide 02'], ['Tide 02', 'Tide 01']]) {
    await card(page, mine).getByRole('button', { name: 'Settings' }).click();
    await card(page, mine).getByRole('tab', { name: 'Advanced' }).click();
    await card(page, mine).getByText('Keyboard Shortcut', { exact: true }).first().click();
    await card(page, mine).getByText(`Warning: This shortcut is already assigned to "${theirs}"`).waitFor();
  }

  // export, delete, import: the same prompt comes back
  await card(page, 'Tide 01').getByRole('button', { name: 'Export' }).click();
  const exportDialog = page.locator('.prompt-export-dialog');
  const exported = await exportDialog.locator('textarea').inputValue();
  expect(JSON.parse(exported)).toMatchObject({ id: '[model]_Tide 01', modelId: '[model]', title: 'Tide 01', userPrompt: 'Write Tide 01' });
  await exportDialog.getByRole('button', { name: 'Close' }).click();
  await card(page, 'Tide 01').getByRole('button', { name: 'Delete' }).click();
  await expect.poll(() => titles(page)).not.toContain('Tide 01');

  await settings(page).getByRole('button', { name: 'Import' }).click();
  const importDialog = page.locator('.prompt-import-dialog');
  await importDialog.locator('textarea').fill(exported);
  await importDialog.getByRole('button', { name: 'Import' }).click();
  await notification(page, 'Imported 1 prompt').waitFor();
  await expect.poll(() => titles(page)).toContain('Tide 01');
  await card(page, 'Tide 01').getByRole('button', { name: 'Settings' }).click();
  await card(page, 'Tide 01').getByRole('tab', { name: 'Advanced' }).click();
  await card(page, 'Tide 01').getByRole('button', { name: 'Export' }).click();
  await expect(page.locator('.prompt-export-dialog textarea').inputValue()).resolves.toBe(exported);
  await page.locator('.prompt-export-dialog').getByRole('button', { name: 'Close' }).click();

  // a half-bad file adds nothing and says what it refused
  await settings(page).getByRole('button', { name: 'Import' }).click();
  await page.locator('.prompt-import-dialog textarea').fill(JSON.stringify([{ ...prompt(40) }, { ...prompt(41), enabled: 'yes' }]));
  await page.locator('.prompt-import-dialog').getByRole('button', { name: 'Import' }).click();
  await notification(page, 'No prompts were imported').waitFor();
  await page.getByText('Prompt 2 "Tide 41": "enabled" is not true or false').waitFor();
  await settings(page).getByPlaceholder('Search in 15 prompts...').fill('tide 4');
  await expect.poll(() => titles(page)).toEqual([]);

  // a same-title record with a bad nested run imports nothing and the prompt stays
  const importText = async (records: unknown[]) => {
    await settings(page).getByRole('button', { name: 'Import' }).click();
    await page.locator('.prompt-import-dialog textarea').fill(JSON.stringify(records));
    await page.locator('.prompt-import-dialog').getByRole('button', { name: 'Import' }).click();
  };
  await importText([{ ...prompt(2), id: 'elsewhere', userPrompt: 'Broken', runs: [null] }]);
  await page.getByText('Prompt 1 "Tide 02": "runs[0]" is not an object').waitFor();
  await settings(page).getByPlaceholder('Search in 15 prompts...').fill('tide 02');
  await expect.poll(() => titles(page)).toEqual(['Tide 02']);

  // a good same-title record updates the prompt in place: same id, same place, new text
  await importText([{ ...prompt(2), id: 'elsewhere', userPrompt: 'Rewrite Tide 02' }, prompt(50)]);
  await notification(page, 'Imported 2 prompts').waitFor();
  await page.getByText('1 added, 1 updated').waitFor();
  await settings(page).getByPlaceholder('Search in 16 prompts...').fill('');
  // Tide 01 went to the end when it was imported back above; Tide 02 keeps its place at the top
  await expect.poll(async () => (await titles(page)).slice(0, 2)).toEqual(['Tide 02', 'Tide 03']);
  await card(page, 'Tide 02').getByRole('button', { name: 'Settings' }).click();
  await card(page, 'Tide 02').getByRole('tab', { name: 'AI Settings & Parameters' }).click();
  await card(page, 'Tide 02').getByText('Rewrite Tide 02').first().waitFor();
  // the project agent that runs it still names it
  await settings(page).getByRole('tab', { name: 'Agents' }).click();
  await settings(page).getByText('Project Agents', { exact: true }).click();
  const agentCard = settings(page).locator('.project-agent-card').filter({ hasText: 'Harbour Agent' });
  await expect.poll(() => agentCard.locator('.q-field').filter({ hasText: 'Prompt to Execute' }).innerText()).toContain('Tide 02');
});
