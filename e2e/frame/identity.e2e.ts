// The identity boot against the Auth emulator: a signed-in user's ID token reaches the backend as
// the bare Authorization header of each request, and the sign-in survives a restart.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { LoggedRequest } from '../../stand-ins/lib/control.ts';
import { startHarness, type Harness } from '../lib/harness.ts';
import { newcomer, newWriter, notification, openSignedIn, signIn } from '../lib/writer.ts';

/** The account an ID token belongs to (its uid), asked of the identity service. */
async function accountOf(harness: Harness, idToken: string): Promise<string | undefined> {
  const answer = await fetch(`${harness.standIns.identity.url}/identitytoolkit.googleapis.com/v1/accounts:lookup?key=demo-api-key`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ idToken }),
  });
  const { users } = (await answer.json()) as { users?: { localId: string }[] };
  return users?.[0]?.localId;
}

const tokens = (log: LoggedRequest[]) => [...new Set(log.map((r) => String(r.headers.authorization)))];

describe('identity and the backend client', () => {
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

  it("a signed-in writer's record and catalogue are read with the ID token as the whole Authorization header", async () => {
    // a writer at the first login, whose record the backend makes now
    const { writer } = await openSignedIn(harness, { writer: await newcomer(harness) });
    await expect.poll(async () => (await harness.backend.log('User/State')).length).toBe(1);
    for (const path of ['User/OnLogin', 'User/UserInfo', 'User/State', 'Model/ModelData']) {
      const log = await harness.backend.log(path);
      expect(log.length, path).toBeGreaterThan(0);
      const [token, ...others] = tokens(log);
      expect(others, path).toEqual([]);
      expect(await accountOf(harness, token), path).toBe(writer.uid);
    }
    // the first login is reported once
    expect(JSON.parse((await harness.backend.log('User/State'))[0].body)).toEqual({ firstLoginCompleted: true });
  });

  it('a guest restored from an earlier start reads the catalogue with its token but no user record', async () => {
    // a guest session the identity client saved in an earlier start (the desktop app makes guests)
    const answer = await fetch(`${harness.standIns.identity.url}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=demo-api-key`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ returnSecureToken: true }),
    });
    const guest = (await answer.json()) as { localId: string; idToken: string; refreshToken: string; expiresIn: string };
    const saved = {
      uid: guest.localId,
      isAnonymous: true,
      emailVerified: false,
      providerData: [],
      stsTokenManager: { refreshToken: guest.refreshToken, accessToken: guest.idToken, expirationTime: Date.now() + Number(guest.expiresIn) * 1000 },
      createdAt: String(Date.now()),
      lastLoginAt: String(Date.now()),
      apiKey: 'demo-api-key',
      appName: '[DEFAULT]',
    };
    const browser = await harness.openBrowser();
    const { page } = await harness.openApp({ browser });
    await page.getByRole('button', { name: 'Login' }).waitFor({ timeout: 60_000 });
    await page.evaluate((user) => localStorage.setItem('firebase:authUser:demo-api-key:[DEFAULT]', JSON.stringify(user)), saved);
    await page.reload();
    await notification(page, 'Logged in as guest').waitFor({ timeout: 30_000 });

    await expect.poll(async () => (await harness.backend.log('Model/ModelData')).length).toBeGreaterThan(0);
    expect(await harness.backend.log('User/UserInfo')).toEqual([]);
    const [token, ...others] = tokens(await harness.backend.log('Model/ModelData'));
    expect(others).toEqual([]);
    expect(await accountOf(harness, token)).toBe(guest.localId);
  });

  it('the sign-in is kept across a restart of the page', async () => {
    const browser = await harness.openBrowser();
    const writer = await newWriter(harness);
    const first = await harness.openApp({ browser });
    await signIn(first.page, writer);
    await first.page.close();

    const second = await harness.openApp({ browser });
    await notification(second.page, `Logged in as ${writer.email}`).waitFor({ timeout: 30_000 });
    expect(await second.page.getByRole('button', { name: 'Login' }).count()).toBe(0);
  });

  it('the toolbar names nobody before the sign-in, then the signed-in writer', async () => {
    const writer = await newWriter(harness);
    const { page } = await harness.openApp({ browser: await harness.openBrowser() });
    await page.getByRole('button', { name: 'Login' }).waitFor({ timeout: 60_000 });
    const toolbar = page.locator('[data-tolvane-drag-region]');
    await toolbar.getByText('Hub', { exact: true }).waitFor();
    expect(await toolbar.innerText()).not.toContain('Guest');

    await signIn(page, writer);
    await toolbar.getByText(writer.email, { exact: true }).waitFor();
  });
});
