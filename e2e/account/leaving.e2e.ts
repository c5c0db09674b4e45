// Leaving the account when the backend fails: a refused deletion is shown and the page stays with
// the account; a sign-out still reloads to the sign-in.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { emulatorCall } from '../../stand-ins/identity/index.ts';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, notification, openSignedIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

/** The identity service's accounts with that address. */
async function accountsWith(email: string): Promise<number> {
  const identity = harness.standIns.identity;
  const found = (await emulatorCall(identity.emulatorUrl, 'POST', `/identitytoolkit.googleapis.com/v1/projects/${identity.projectId}/accounts:lookup`, {
    email: [email],
  })) as { users?: unknown[] };
  return found.users?.length ?? 0;
}

describe('leaving the account', () => {
  it('shows a refused deletion and stays on the page with the account', async () => {
    const { page, writer } = await openSignedIn(harness);
    await createProject(page, { name: 'Keep Me' });
    let loads = 0;
    page.on('load', () => loads++);
    await harness.backend.script('User/DeleteCurrentUser', { status: 500, body: 'storage is down' });

    await page.getByRole('button', { name: writer.email }).click();
    await page.getByText('Account', { exact: true }).click();
    const account = dialog(page, 'Delete your account');
    await account.getByText(`Email: ${writer.email}`).waitFor();
    await account.getByRole('button', { name: 'Delete your account' }).click();
    await dialog(page, 'All your projects and settings will be lost.').getByRole('button', { name: 'OK' }).click();
    const typed = dialog(page, 'Confirm your decision by typing DELETE');
    await typed.locator('input').fill('DELETE');
    await typed.getByRole('button', { name: 'OK' }).click();

    await notification(page, 'User delete failed.').waitFor();
    expect(await harness.backend.log('User/DeleteCurrentUser')).toHaveLength(1);
    expect(loads).toBe(0);
    expect(await account.getByText(`Email: ${writer.email}`).isVisible()).toBe(true);
    expect(await accountsWith(writer.email)).toBe(1);
  });

  it('signs out and reloads to the sign-in while the backend fails every call', async () => {
    const { page, writer } = await openSignedIn(harness);
    await createProject(page, { name: 'Goodbye' });
    const down = Array.from({ length: 20 }, () => ({ status: 503, body: 'offline' }));
    for (const path of ['User/UserInfo', 'User/OnLogin', 'Model/ModelData']) await harness.backend.script(path, ...down);

    const reloaded = page.waitForEvent('load');
    await page.getByRole('button', { name: writer.email }).click();
    await page.getByText('Sign out', { exact: true }).click();
    await reloaded;
    await page.getByRole('button', { name: 'Sign In with Google' }).waitFor({ timeout: 60_000 });
    await page.getByLabel('Email', { exact: true }).waitFor();
    expect(await page.getByRole('button', { name: writer.email }).count()).toBe(0);
  });
});
