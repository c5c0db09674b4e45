// The chain works: Chromium loads the production bundle, whose compiled-in addresses are the
// stand-ins' defaults, and requests from the page's origin reach the backend and the identity
// stand-in through CORS.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from './lib/harness.ts';

describe('browser harness', () => {
  let harness: Harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    await harness?.stop();
  });

  it('loads the app with the stand-ins settings and reaches the backend from the page', async () => {
    const { page, errors } = await harness.openApp();
    await page.waitForSelector('#q-app > *', { timeout: 30_000 });
    // the app started its identity client on the compiled-in settings: the login form is up
    await page.getByRole('button', { name: 'Login' }).waitFor({ timeout: 30_000 });
    // the stand-ins sit where the production build looks for them
    expect(harness.settings.backendBaseUrl).toBe('http://127.0.0.1:5050/');

    // a guest sign-in at the identity stand-in, then a user call to the backend, both from the page
    const result = await page.evaluate(async (s) => {
      const signUp = await fetch(`http://${s.authEmulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=${s.firebase.apiKey}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ returnSecureToken: true }),
      });
      const { idToken } = (await signUp.json()) as { idToken: string };
      const headers = { Accept: 'text/plain', 'Content-Type': 'application/json', Authorization: idToken };
      const login = await fetch(`${s.backendBaseUrl}User/OnLogin`, { method: 'POST', headers });
      const info = await fetch(`${s.backendBaseUrl}User/UserInfo`, { headers });
      return { login: login.status, info: JSON.parse(await info.text()) as { state: number } };
    }, harness.settings);
    expect(result.login).toBe(200);
    expect(result.info.state).toBe(0);

    const log = await harness.backend.log('User/OnLogin');
    expect(log).toHaveLength(1);
    expect(log[0].headers.origin).toBe(harness.appOrigin);
    expect(errors).toEqual([]);
  });

  it("connects Chromium's SignalR client to the hub from the app's origin and receives a broadcast", async () => {
    const { page } = await harness.openApp();
    await page.addScriptTag({ path: 'node_modules/@microsoft/signalr/dist/browser/signalr.min.js' });
    const uid = await page.evaluate(async (s) => {
      const signUp = await fetch(`http://${s.authEmulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=${s.firebase.apiKey}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ returnSecureToken: true }),
      });
      const { idToken, localId } = (await signUp.json()) as { idToken: string; localId: string };
      // the browser build of the client library, loaded above
      const w = window as unknown as { signalR: typeof import('@microsoft/signalr'); hubMessage: Promise<unknown> };
      const connection = new w.signalR.HubConnectionBuilder()
        .withUrl(`${s.backendBaseUrl}hubs/project`, { accessTokenFactory: () => idToken })
        .configureLogging(w.signalR.LogLevel.Warning)
        .build();
      w.hubMessage = new Promise((resolve) => connection.on('ProjectMessage', resolve));
      await connection.start();
      await connection.invoke('JoinProject', 'project-1');
      return localId;
    }, harness.settings);

    const sent = await harness.backend.post('broadcast', { projectId: 'project-1', uid, message: { type: 'FileChanged', payload: { updatedFiles: ['a'] } } });
    expect(sent).toEqual({ delivered: 1 });
    const received = await page.evaluate(() => (window as unknown as { hubMessage: Promise<unknown> }).hubMessage);
    expect(received).toMatchObject({ type: 'FileChanged', payload: { updatedFiles: ['a'] } });

    // the client's negotiate carries credentials, so this passed CORS with the origin echoed
    const negotiate = await harness.backend.log('hubs/project/negotiate');
    expect(negotiate[0].headers.origin).toBe(harness.appOrigin);
  });
});
