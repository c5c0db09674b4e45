// The identity boot against the Auth emulator: a signed-in user's ID token reaches the backend as
// the bare Authorization header of each request, and the sign-in survives a restart.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';

async function ready(page: Page) {
  await page.waitForSelector('#q-app > *', { timeout: 30_000 });
}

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

  it('a signed-in writer\'s record and catalogue are read with the ID token as the whole Authorization header', async () => {
    const { page } = await harness.openApp();
    await ready(page);
    const seen = await page.evaluate(async () => {
      const t = window.__TOLVANE_TEST__!;
      const credential = await t.createUserWithEmailAndPassword(t.identityAuth()!, 'writer@example.test', 'long-password-1');
      const token = await credential.user.getIdToken();
      // the layout's start reports the login before it reads the record
      await fetch(`${window.__TOLVANE_SETTINGS__!.backendBaseUrl}User/OnLogin`, { method: 'POST', headers: { Authorization: token } });
      const layout = t.useLayoutStore();
      const record = await layout.loadUserData();
      await layout.loadModelData();
      return { token, record, hasCatalogue: Array.isArray(layout.modelData?.models) };
    });
    expect(seen.record).toMatchObject({ state: 0 });
    expect(seen.hasCatalogue).toBe(true);

    for (const path of ['User/UserInfo', 'User/State', 'Model/ModelData']) {
      const log = await harness.backend.log(path);
      expect(log, path).toHaveLength(1);
      expect(log[0].headers.authorization, path).toBe(seen.token);
    }
    // the first login is reported once, with the same token
    expect(JSON.parse((await harness.backend.log('User/State'))[0].body)).toEqual({ firstLoginCompleted: true });
  });

  it('a guest reads the catalogue with its token but no user record', async () => {
    const { page } = await harness.openApp({ browser: await harness.openBrowser() });
    await ready(page);
    const token = await page.evaluate(async () => {
      const t = window.__TOLVANE_TEST__!;
      const credential = await t.signInAnonymously(t.identityAuth()!);
      const layout = t.useLayoutStore();
      await layout.loadUserData();
      await layout.loadModelData();
      return credential.user.getIdToken();
    });
    expect(await harness.backend.log('User/UserInfo')).toEqual([]);
    // the layout also loads the catalogue once a user is signed in; every read carries the token
    const catalogue = await harness.backend.log('Model/ModelData');
    expect(catalogue.length).toBeGreaterThan(0);
    expect(new Set(catalogue.map((r) => r.headers.authorization))).toEqual(new Set([token]));
  });

  it('the sign-in is kept across a restart of the page', async () => {
    const browser = await harness.openBrowser();
    const first = await harness.openApp({ browser });
    await ready(first.page);
    const uid = await first.page.evaluate(async () => {
      const t = window.__TOLVANE_TEST__!;
      return (await t.signInAnonymously(t.identityAuth()!)).user.uid;
    });
    await first.page.close();
    const second = await harness.openApp({ browser });
    await ready(second.page);
    const restored = await second.page.evaluate(async () => {
      const auth = window.__TOLVANE_TEST__!.identityAuth()!;
      await auth.authStateReady();
      return auth.currentUser?.uid ?? null;
    });
    expect(restored).toBe(uid);
  });
});
