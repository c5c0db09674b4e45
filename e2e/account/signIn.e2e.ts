// The sign-in dialog in Chromium against the Auth emulator and the backend stand-in: registration
// with the mailed verification, and an e-mail sign-in. (The Google popup needs Google's own loader
// script, which is out of reach here; the component tests cover that way in.)
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { emulatorCall } from '../../stand-ins/identity/index.ts';
import { signUpEmail } from '../../stand-ins/lib/identityClient.ts';
import { startHarness, type Harness } from '../lib/harness.ts';

let harness: Harness;

beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});
beforeEach(async () => {
  await harness.backend.reset();
  await harness.standIns.identity.reset();
});

const field = (page: Page, label: string) => page.getByLabel(label, { exact: true });

async function signInDialog(page: Page) {
  // the first page of a fresh browser can take a while to boot
  await page.getByRole('button', { name: 'Sign In with Google' }).waitFor({ timeout: 60_000 });
}

/** Waits until the sign-in dialog has closed and the project selection (here: its creator) is open. */
async function atProjectSelection(page: Page) {
  await page.getByRole('button', { name: 'Sign In with Google' }).waitFor({ state: 'hidden', timeout: 30_000 });
  await page.getByLabel('Enter Project Name...').or(page.getByText('Projects:', { exact: true })).waitFor({ timeout: 30_000 });
}

/** The account an ID token belongs to, asked of the identity service. */
async function accountOf(idToken: string): Promise<string | undefined> {
  const answer = await fetch(`${harness.standIns.identity.url}/identitytoolkit.googleapis.com/v1/accounts:lookup?key=demo-api-key`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ idToken }),
  });
  const { users } = (await answer.json()) as { users?: { email?: string }[] };
  return users?.[0]?.email;
}

async function verify(email: string) {
  const identity = harness.standIns.identity;
  const [account] =
    ((await emulatorCall(identity.emulatorUrl, 'POST', `/identitytoolkit.googleapis.com/v1/projects/${identity.projectId}/accounts:lookup`, {
      email: [email],
    })) as { users?: { localId: string }[] }).users ?? [];
  await emulatorCall(identity.emulatorUrl, 'POST', `/identitytoolkit.googleapis.com/v1/projects/${identity.projectId}/accounts:update`, {
    localId: account.localId,
    emailVerified: true,
  });
}

describe('sign-in dialog', () => {
  it('registers, holds the writer at the verification view, and lets the verified writer in after "Continue"', async () => {
    const { page } = await harness.openApp({ browser: await harness.openBrowser() });
    await signInDialog(page);
    // a plain browser has no guest sign-in
    expect(await page.getByRole('button', { name: 'Continue as guest' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Sign up' }).click();
    await field(page, 'Email').fill('new-writer@example.com');
    await field(page, 'Password').fill('Secret123');
    await field(page, 'Password (again)').fill('Secret123');
    await page.getByRole('button', { name: 'Register' }).click();
    await page.getByText('Please verify your email new-writer@example.com to continue').waitFor();
    const codes = await harness.standIns.identity.oobCodes();
    expect(codes.filter((c) => c.email === 'new-writer@example.com' && c.requestType === 'VERIFY_EMAIL')).toHaveLength(1);

    await verify('new-writer@example.com');
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.locator('#q-notify').getByText('Logged in as new-writer@example.com').waitFor({ timeout: 30_000 });
    await atProjectSelection(page);
    expect(await page.getByText('Email verification required').count()).toBe(0);
  });

  it('signs a verified writer in with Enter in the password field, reporting the login with the ID token', async () => {
    await signUpEmail(harness.standIns.identity.url, 'writer@example.com', 'Secret123');
    await verify('writer@example.com');
    const { page } = await harness.openApp({ browser: await harness.openBrowser() });
    await signInDialog(page);
    await field(page, 'Email').fill('writer@example.com');
    await field(page, 'Password').fill('Wrong1234');
    await field(page, 'Password').press('Enter');
    await page.getByText('Invalid email or password.').waitFor();

    await field(page, 'Password').fill('Secret123');
    await field(page, 'Password').press('Enter');
    await atProjectSelection(page);
    await page.locator('#q-notify').getByText('Logged in as writer@example.com').waitFor();
    const reports = await harness.backend.log('User/OnLogin');
    expect(reports.length).toBeGreaterThan(0);
    // the bare ID token of the signed-in writer, not a "Bearer" header
    for (const report of reports) expect(await accountOf(String(report.headers.authorization))).toBe('writer@example.com');
    // the selection's list, asked for by the sign-in before the selection showed, is asked for once
    const listings = (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'GET' && /Project\/Projects(\?|$)/.test(r.path));
    expect(listings).toHaveLength(1);
    expect(await accountOf(String(listings[0].headers.authorization))).toBe('writer@example.com');
  });
});
