// @vitest-environment jsdom
// The account dialog and the error dialog, with a real signed-in user of the Auth emulator.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { nextTick, type Component } from 'vue';
import { signInWithEmailAndPassword, type Auth } from 'firebase/auth';
import { signUpEmail } from '../../../stand-ins/lib/identityClient';
import { accountsOf, backendCalls, buttons, click, freshWorld, messages, mountIn, pageText, startWorld, type World } from '../../test-support/accountWorld';

const hooks = vi.hoisted(() => ({ auth: null as Auth | null }));

vi.mock('../../services/identity', () => ({
  identityAuth: () => hooks.auth,
  waitForCurrentUser: async () => {
    if (!hooks.auth) return null;
    await hooks.auth.authStateReady();
    return hooks.auth.currentUser;
  },
}));

let world: World;
let UserInfoDialog: Component;
let ErrorDialog: Component;
let layout: typeof import('../../stores/layout').useLayoutStore;
let reload: MockInstance<() => void>;

beforeAll(async () => {
  world = await startWorld();
  UserInfoDialog = (await import('./UserInfoDialog.vue')).default;
  ErrorDialog = (await import('./ErrorDialog.vue')).default;
  ({ useLayoutStore: layout } = await import('../../stores/layout'));
  const { page } = await import('./signOut');
  reload = vi.spyOn(page, 'reload').mockImplementation(() => undefined);
}, 90_000);

afterAll(async () => {
  world?.wrapper?.unmount();
  vi.unstubAllEnvs();
  await world?.t.stop();
});

beforeEach(async () => {
  hooks.auth = await freshWorld(world);
  reload.mockClear();
});

const until = (check: () => void) => vi.waitFor(check, { timeout: 10_000, interval: 50 });

/** A signed-in user known to the backend, with the account dialog open as the toolbar opens it. */
async function openAccount(email = 'owner@example.com') {
  await signUpEmail(world.t.identity.url, email, 'Secret123');
  const { user } = await signInWithEmailAndPassword(hooks.auth!, email, 'Secret123');
  await world.t.api.post('User/OnLogin', null, { headers: { Authorization: await user.getIdToken() } });
  mountIn(world, UserInfoDialog);
  await layout().showUserDialog();
  await until(() => expect(pageText()).toContain(`Email: ${email}`));
}

/** The input of the open prompt dialog. */
async function typeInPrompt(value: string) {
  await until(() => expect(document.body.querySelector('.q-dialog input')).not.toBeNull());
  const input = document.body.querySelector<HTMLInputElement>('.q-dialog input')!;
  input.value = value;
  input.dispatchEvent(new Event('input'));
  await nextTick();
}

describe('account dialog', () => {
  it('shows the address and the delete button only while the user record is loaded', async () => {
    await openAccount();
    expect(buttons()).toContain('Delete your account');
    layout().userData = null;
    await nextTick();
    expect(pageText()).not.toContain('Email:');
    expect(buttons()).not.toContain('Delete your account');
  });

  it.each([
    ['delete', false],
    ['DELETE ', false],
    [' DELETE', false],
    ['', false],
    ['DELETE', true],
  ])('with "%s" typed in the second confirmation deletes the account: %s', async (typed, deletes) => {
    await openAccount();
    await click('Delete your account');
    await until(() => expect(pageText()).toContain('All your projects and settings will be lost.'));
    await click('OK');
    await until(() => expect(pageText()).toContain('Confirm your decision by typing DELETE'));
    await typeInPrompt(typed);
    await click('OK');
    if (deletes) {
      await until(() => expect(reload).toHaveBeenCalledTimes(1));
      const [call] = backendCalls(world, 'User/DeleteCurrentUser');
      expect(call.method).toBe('DELETE');
      expect(call.headers.authorization).toBe(await hooks.auth!.currentUser!.getIdToken());
      expect(await accountsOf(world, 'owner@example.com')).toHaveLength(0);
    } else {
      // give a wrong answer the time a deletion would take
      await new Promise((resolve) => setTimeout(resolve, 300));
      expect(backendCalls(world, 'User/DeleteCurrentUser')).toHaveLength(0);
      expect(reload).not.toHaveBeenCalled();
      expect(await accountsOf(world, 'owner@example.com')).toHaveLength(1);
    }
  });

  it('cancelling the first confirmation asks nothing more', async () => {
    await openAccount();
    await click('Delete your account');
    await until(() => expect(buttons()).toContain('Cancel'));
    await click('Cancel');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(pageText()).not.toContain('Confirm your decision');
    expect(backendCalls(world, 'User/DeleteCurrentUser')).toHaveLength(0);
  });

  it('shows a failed deletion and stays on the page with the account kept', async () => {
    await openAccount();
    world.t.backend.control.script('User/DeleteCurrentUser', [{ status: 500, body: 'down' }]);
    await click('Delete your account');
    await until(() => expect(buttons()).toContain('OK'));
    await click('OK');
    await typeInPrompt('DELETE');
    await click('OK');
    await until(() => expect(messages(world)).toContain('User delete failed.'));
    expect(backendCalls(world, 'User/DeleteCurrentUser')).toHaveLength(1);
    expect(reload).not.toHaveBeenCalled();
    expect(await accountsOf(world, 'owner@example.com')).toHaveLength(1);
  });
});

describe('error dialog', () => {
  it('shows while the flag is set and restarts by reloading', async () => {
    mountIn(world, ErrorDialog);
    expect(pageText()).not.toContain('Error Occured :(');
    layout().errorDialogOpen = true;
    await until(() => expect(pageText()).toContain('Error Occured :('));
    expect(pageText()).toContain('Tolvane cloud may be offline. Please restart the application and try again.');
    await click('Restart');
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
