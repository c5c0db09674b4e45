// The outside pages as the production build names them: the feedback board embedded with the
// writer's name and e-mail, the roadmap and chat links, the support address, and a tutorial demo
// that plays in its sandboxed frame. Each is served by its stand-in (stand-ins/pages).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, newWriter, openSignedIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

/** Gives the account a display name, as a Google sign-in would. */
async function nameAccount(uid: string, displayName: string): Promise<void> {
  const answer = await fetch(`${harness.standIns.identity.url}/identitytoolkit.googleapis.com/v1/projects/demo-tolvane/accounts:update`, {
    method: 'POST',
    headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json' },
    body: JSON.stringify({ localId: uid, displayName }),
  });
  expect(answer.ok).toBe(true);
}

describe('outside pages', () => {
  it('Feedback shows the board with the writer\'s name and e-mail; roadmap, chat and support are there', async () => {
    const writer = await newWriter(harness);
    const name = 'Ann & Lee+Co';
    await nameAccount(writer.uid, name);
    const { page } = await openSignedIn(harness, { writer });
    await createProject(page, { name: 'Board Story', importPrompts: false });

    await page.getByRole('button', { name: writer.email }).click();
    const menu = page.locator('.q-menu');
    for (const entry of ['Development Roadmap', 'Join Discord']) {
      await expect.poll(() => menu.locator('.q-item', { hasText: entry }).getAttribute('aria-disabled')).not.toBe('true');
    }
    await menu.locator('.q-item', { hasText: 'Feedback' }).click();
    const frame = page.locator('iframe[title="Feedback board"]');
    await frame.waitFor();
    expect(await frame.getAttribute('sandbox')).toContain('allow-scripts');
    const board = page.frameLocator('iframe[title="Feedback board"]');
    await board.getByRole('heading', { name: 'Feedback board' }).waitFor();
    await expect.poll(() => board.locator('.viewer').innerText()).toBe(`${name} <${writer.email}>`);
    expect(await board.locator('[data-key="user_id"]').innerText()).toBe(writer.uid);
    expect(await board.locator('[data-key="is_embed"]').innerText()).toBe('true');
    await page.screenshot({ path: '/tmp/feedback-board.png' });
    await page.keyboard.press('Escape');
    await frame.waitFor({ state: 'hidden' });

    await page.getByRole('button', { name: writer.email }).click();
    await menu.locator('.q-item', { hasText: 'Message Us!' }).click();
    const support = page.locator('.message-us-dialog a[href^="mailto:"]');
    expect(await support.getAttribute('href')).toBe('mailto:support@example.com');
  });

  it('a tutorial demo plays in its sandboxed frame', async () => {
    const { page, writer } = await openSignedIn(harness, { writer: await newWriter(harness) });
    await createProject(page, { name: 'Demo Story', importPrompts: false });
    await page.getByRole('button', { name: writer.email }).click();
    await page.getByText('Tutorial / App Tour', { exact: true }).click();
    await dialog(page, 'Tolvane App Tour').getByRole('button', { name: 'Writing with AI' }).click();
    const player = dialog(page, 'Tolvane App-Tour');
    const frame = player.locator('iframe[title="Tolvane App-Tour"]');
    await frame.waitFor();
    expect(await frame.getAttribute('sandbox')).toBe('allow-scripts allow-same-origin allow-popups allow-forms allow-presentation');
    const demo = page.frameLocator('iframe[title="Tolvane App-Tour"]');
    await demo.getByRole('heading', { name: 'Tutorial demo 2' }).waitFor();
    // the demo's own script steps it on
    await expect.poll(() => demo.locator('#step').innerText(), { timeout: 10_000 }).toMatch(/^Step 2 of 3: /);
    await expect.poll(() => demo.locator('#step').innerText(), { timeout: 10_000 }).toBe('Demo finished');
    expect(await player.getByText('This tutorial is not available here.').count()).toBe(0);
  });
});
