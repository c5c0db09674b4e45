// @vitest-environment jsdom
// The sign-in dialog against the Auth emulator and the backend stand-in.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { Component } from 'vue';
import type { Auth, AuthProvider, GoogleAuthProvider as GoogleProviderType, PopupRedirectResolver, User } from 'firebase/auth';
import { initializeApp } from 'firebase/app';
import { connectAuthEmulator, getAuth } from 'firebase/auth';
import { signUpEmail } from '../../../stand-ins/lib/identityClient';
import {
  accountsOf,
  backendCalls,
  buttons,
  click,
  freshWorld,
  markVerified,
  messages,

  mountIn,
  pageText,
  startWorld,
  type,
  type World,
} from '../../test-support/accountWorld';

const hooks = vi.hoisted(() => ({
  auth: null as Auth | null,
  desktop: false,
  startTimers: vi.fn(),
  googleToken: '',
  popupProviders: [] as unknown[],
  // what the shell's system-browser sign-in gives: an ID token, null (replaced) or a refusal
  systemBrowser: vi.fn<() => Promise<string | null>>(),
}));

vi.mock('../../services/identity', () => ({
  identityAuth: () => hooks.auth,
  waitForCurrentUser: async () => {
    if (!hooks.auth) return null;
    await hooks.auth.authStateReady();
    return hooks.auth.currentUser;
  },
}));
vi.mock('../../services/shell', async (original) => ({
  ...(await original<typeof import('../../services/shell')>()),
  runsInDesktopApp: () => hooks.desktop,
  signInWithGoogleInSystemBrowser: () => hooks.systemBrowser(),
}));
vi.mock('../frame/layoutLifecycle', () => ({ startTimers: hooks.startTimers }));
// jsdom opens no popup window: the Google popup signs in with the emulator's Google credential instead.
// The application's auth is made without a popup resolver, so the SDK refuses a popup without one.
vi.mock('firebase/auth', async (original) => {
  const real = await original<typeof import('firebase/auth')>();
  return {
    ...real,
    signInWithPopup: async (auth: Auth, provider: AuthProvider, resolver?: PopupRedirectResolver) => {
      if (resolver !== real.browserPopupRedirectResolver) throw new Error('Firebase: Error (auth/argument-error).');
      hooks.popupProviders.push(provider);
      return real.signInWithCredential(auth, real.GoogleAuthProvider.credential(hooks.googleToken));
    },
  };
});

let world: World;
let WelcomeDialog: Component;
let layout: typeof import('../../stores/layout').useLayoutStore;
let reload: MockInstance<() => void>;
let GoogleAuthProvider: typeof GoogleProviderType;
let unreachableCount = 0;

beforeAll(async () => {
  world = await startWorld();
  WelcomeDialog = (await import('./WelcomeDialog.vue')).default;
  const { useLayoutStore } = await import('../../stores/layout');
  layout = useLayoutStore;
  const { page } = await import('./signOut');
  reload = vi.spyOn(page, 'reload').mockImplementation(() => undefined);
  ({ GoogleAuthProvider } = await import('firebase/auth'));
}, 90_000);

afterAll(async () => {
  world?.wrapper?.unmount();
  vi.unstubAllEnvs();
  await world?.t.stop();
});

beforeEach(async () => {
  hooks.auth = await freshWorld(world);
  hooks.desktop = false;
  hooks.startTimers.mockClear();
  hooks.popupProviders.length = 0;
  hooks.systemBrowser.mockReset();
  reload.mockClear();
  const { ProtectedKeyStore, useProtectedKeyStore } = await import('../../services/keyStore');
  let kept: string | null = null;
  useProtectedKeyStore(new ProtectedKeyStore({ read: async () => kept, write: async (value: string) => void (kept = value) }));
  layout().loginDialogOpen = true;
});

const said = () => messages(world);

function open() {
  return mountIn(world, WelcomeDialog);
}

/** Waits for the after-sign-in sequence (or a failure) to come to rest. */
const until = (check: () => void) => vi.waitFor(check, { timeout: 10_000, interval: 50 });

/** Resolves once a notification with this text is raised; only the test's own time limit bounds it. */
function whenSaid(text: string): Promise<void> {
  return new Promise((resolve) => {
    world.notify.mockImplementation((options: unknown) => {
      if (String((options as { message?: string } | undefined)?.message) === text) resolve();
      return () => undefined;
    });
    if (said().includes(text)) resolve();
  });
}

async function verifiedUser(email: string, password = 'Secret123') {
  const user = await signUpEmail(world.t.identity.url, email, password);
  await markVerified(world, user.uid);
  return user;
}

describe('ways in', () => {
  it.each([
    ['a plain browser', false],
    ['the desktop shell', true],
  ])('offers the guest sign-in only in the desktop shell (%s)', async (_where, desktop) => {
    hooks.desktop = desktop;
    open();
    await until(() => expect(buttons()).toContain('Sign In with Google'));
    expect(buttons().includes('Continue as guest')).toBe(desktop);
  });

  it('lets a guest in: login report, loading, project selection, greeting, timers', { timeout: 120_000 }, async () => {
    hooks.desktop = true;
    open();
    await until(() => expect(buttons()).toContain('Continue as guest'));
    // the guest account is made at the Auth emulator, which is slow under load
    const greeted = whenSaid('Logged in as guest');
    await click(' Continue as guest ');
    await greeted;
    const store = layout();
    expect(store.loginDialogOpen).toBe(false);
    expect(store.projectSelectionDialogOpen).toBe(true);
    expect(store.loadingDialogOpen).toBe(false);
    const report = backendCalls(world, 'User/OnLogin');
    expect(report).toHaveLength(1);
    expect(report[0].headers.authorization).toBe(await hooks.auth!.currentUser!.getIdToken());
    expect(hooks.startTimers).toHaveBeenCalledTimes(1);
  });

  it('turns a wrong password away with the credential text and stays as it was', async () => {
    await verifiedUser('kept@example.com');
    open();
    await until(() => expect(buttons()).toContain('Login'));
    await type('Email', 'kept@example.com');
    await type('Password', 'Wrong1234');
    await click('Login');
    await until(() => expect(said()).toContain('Invalid email or password.'));
    expect(world.notify.mock.calls[0][0]).toMatchObject({ color: 'negative', position: 'top', timeout: 4000, icon: 'mdi-account-outline' });
    expect(layout().loginDialogOpen).toBe(true);
    expect(layout().projectSelectionDialogOpen).toBe(false);
    expect(hooks.auth!.currentUser).toBeNull();
    expect(backendCalls(world, 'User/OnLogin')).toHaveLength(0);
    expect(buttons()).toContain('Login');
  });

  it.each([
    ['a guest', true, () => click(' Continue as guest ')],
    [
      'an e-mail user',
      false,
      async () => {
        await type('Email', 'a@example.com');
        await type('Password', 'Secret123');
        await click('Login');
      },
    ],
  ])('shows "Sign in failed." to %s when the identity service cannot be reached', async (_who, desktop, signIn) => {
    hooks.desktop = desktop;
    // nothing listens on the discard port
    hooks.auth = getAuth(initializeApp({ apiKey: 'demo-api-key', projectId: 'demo-tolvane' }, `unreachable${unreachableCount++}`));
    connectAuthEmulator(hooks.auth, 'http://127.0.0.1:9', { disableWarnings: true });
    open();
    await until(() => expect(buttons()).toContain('Login'));
    await signIn();
    await until(() => expect(said()).toContain('Sign in failed.'));
    expect(layout().loginDialogOpen).toBe(true);
    expect(backendCalls(world, 'User/OnLogin')).toHaveLength(0);
  });

  it('signs a verified e-mail user in with Enter in the password field and opens the project selection', async () => {
    await verifiedUser('writer@example.com');
    open();
    await until(() => expect(buttons()).toContain('Login'));
    await type('Email', 'writer@example.com');
    await type('Password', 'Secret123', true);
    await until(() => expect(said()).toContain('Logged in as writer@example.com'));
    const store = layout();
    expect(store.loginDialogOpen).toBe(false);
    expect(store.projectSelectionDialogOpen).toBe(true);
    // the user's record and the catalogue came from the backend
    expect(store.userData).toMatchObject({ email: 'writer@example.com' });
    expect(store.modelData).not.toBeNull();
    expect(hooks.startTimers).toHaveBeenCalledTimes(1);
  });

  it('holds an unverified e-mail user at the verification view', async () => {
    await signUpEmail(world.t.identity.url, 'new@example.com', 'Secret123');
    open();
    await until(() => expect(buttons()).toContain('Login'));
    await type('Email', 'new@example.com');
    await type('Password', 'Secret123');
    await click('Login');
    await until(() => expect(pageText()).toContain('Please verify your email new@example.com to continue'));
    await until(() => expect(backendCalls(world, 'User/OnLogin')).toHaveLength(1));
    const store = layout();
    expect(store.loginDialogOpen).toBe(true);
    expect(store.projectSelectionDialogOpen).toBe(false);
    expect(pageText()).toContain('Email verification required');
    expect(said().some((m) => m.startsWith('Logged in as'))).toBe(false);
    expect(hooks.startTimers).not.toHaveBeenCalled();
  });

  it('lets a Google user with a verified address go straight to the project selection', async () => {
    hooks.googleToken = JSON.stringify({ sub: 'google-7', email: 'g@example.com', email_verified: true });
    open();
    await until(() => expect(buttons()).toContain('Sign In with Google'));
    await click(' Sign In with Google ');
    await until(() => expect(said()).toContain('Logged in as g@example.com'));
    expect(hooks.popupProviders[0]).toBeInstanceOf(GoogleAuthProvider);
    expect(hooks.systemBrowser).not.toHaveBeenCalled();
    expect(layout().projectSelectionDialogOpen).toBe(true);
    expect(layout().loginDialogOpen).toBe(false);
  });

  it('signs a Google user in on the desktop through the system browser, never the pop-up', async () => {
    hooks.desktop = true;
    hooks.systemBrowser.mockResolvedValue(JSON.stringify({ sub: 'google-8', email: 'desk@example.com', email_verified: true }));
    open();
    await until(() => expect(buttons()).toContain('Sign In with Google'));
    await click(' Sign In with Google ');
    await until(() => expect(said()).toContain('Logged in as desk@example.com'));
    expect(hooks.popupProviders).toHaveLength(0);
    expect(hooks.auth!.currentUser!.providerData.map((p) => p.providerId)).toEqual(['google.com']);
    expect(backendCalls(world, 'User/OnLogin')).toHaveLength(1);
    expect(layout().projectSelectionDialogOpen).toBe(true);
  });

  it.each([
    ['refuses the redirect', () => Promise.reject(new Error('the redirect does not belong to this sign-in (its state differs)')), 'Sign in failed.'],
    ['gives an ID token the identity service refuses', () => Promise.resolve('not a token'), 'Invalid email or password.'],
    ['was replaced by a newer sign-in', () => Promise.resolve(null), null],
  ])('keeps the dialog as it was when the desktop Google sign-in %s', async (_what, answer, text) => {
    hooks.desktop = true;
    hooks.systemBrowser.mockImplementation(answer);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    open();
    await until(() => expect(buttons()).toContain('Sign In with Google'));
    // the dialog's button starts this same flow; awaiting it shows when it has come to rest
    const { signInWithGoogle } = await import('./signInFlow');
    expect(await signInWithGoogle()).toBe(false);
    expect(said()).toEqual(text ? [text] : []);
    expect(hooks.auth!.currentUser).toBeNull();
    expect(layout().loginDialogOpen).toBe(true);
    expect(backendCalls(world, 'User/OnLogin')).toHaveLength(0);
    expect(buttons()).toContain('Sign In with Google');
    logged.mockRestore();
  });

  it('stops after a failed login report: the dialog is closed and nothing else opens', async () => {
    await verifiedUser('down@example.com');
    world.t.backend.control.script('User/OnLogin', [{ status: 500, body: 'down' }]);
    open();
    await until(() => expect(buttons()).toContain('Login'));
    await type('Email', 'down@example.com');
    await type('Password', 'Secret123');
    await click('Login');
    await until(() => expect(said()).toContain('Login verification failed.'));
    expect(layout().loginDialogOpen).toBe(false);
    expect(layout().projectSelectionDialogOpen).toBe(false);
    expect(said().some((m) => m.startsWith('Logged in as'))).toBe(false);
    expect(hooks.startTimers).not.toHaveBeenCalled();
  });

  it('stops when no ID token can be had: the dialog is closed and the sign-in ends quietly', async () => {
    const { completeSignIn } = await import('./signInFlow');
    const offline = { isAnonymous: true, getIdToken: () => Promise.reject(new Error('auth/network-request-failed')) } as unknown as User;
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(completeSignIn(offline)).resolves.toBeUndefined();
    expect(layout().loginDialogOpen).toBe(false);
    expect(layout().projectSelectionDialogOpen).toBe(false);
    logged.mockRestore();
  });
});

describe('registration', () => {
  async function register(email: string, password: string, again: string) {
    open();
    await until(() => expect(buttons()).toContain('Sign up'));
    await click('Sign up');
    await until(() => expect(pageText()).toContain('Register your account'));
    await type('Email', email);
    await type('Password', password);
    await type('Password (again)', again);
    await click('Register');
  }

  it.each([
    ['passwords that differ', 'Secret123', 'Secret124', 'Passwords do not match'],
    ['a password without an uppercase letter', 'secret123', 'secret123', 'Password does not meet requirements.'],
    ['a password that is too short', 'Sec1', 'Sec1', 'Password does not meet requirements.'],
  ])('refuses %s and creates nothing', async (_case, password, again, message) => {
    await register('reg@example.com', password, again);
    await until(() => expect(said()).toContain(message));
    expect(await accountsOf(world, 'reg@example.com')).toHaveLength(0);
    expect(pageText()).toContain('Register your account');
    // busy is over: the button shows its label again
    await until(() => expect(buttons()).toContain('Register'));
  });

  it('tells an address in use apart from other failures', async () => {
    await signUpEmail(world.t.identity.url, 'taken@example.com', 'Secret123');
    await register('taken@example.com', 'Other1234', 'Other1234');
    await until(() => expect(said()).toContain('Email already in use.'));
    world.notify.mockClear();
    await type('Email', 'not-an-address');
    await click('Register');
    await until(() => expect(said().some((m) => m.startsWith('Registration failed: '))).toBe(true));
  });

  it('creates an account with an accepted password, mails the verification and shows the verification view', async () => {
    await register('fresh@example.com', 'Secret123', 'Secret123');
    await until(() => expect(pageText()).toContain('Please verify your email fresh@example.com to continue'));
    const [account] = await accountsOf(world, 'fresh@example.com');
    expect(account.emailVerified).toBeFalsy();
    const codes = await world.t.identity.oobCodes();
    expect(codes.filter((c) => c.email === 'fresh@example.com' && c.requestType === 'VERIFY_EMAIL')).toHaveLength(1);
    // no notification of that first mail
    expect(said()).toHaveLength(0);
    expect(layout().projectSelectionDialogOpen).toBe(false);
  });
});

describe('verification view', () => {
  async function atVerification() {
    await signUpEmail(world.t.identity.url, 'wait@example.com', 'Secret123');
    const { signInWithEmailAndPassword } = await import('firebase/auth');
    await signInWithEmailAndPassword(hooks.auth!, 'wait@example.com', 'Secret123');
    open();
    await until(() => expect(buttons()).toContain('resend verification email'));
  }

  it('resends the mail and says so', async () => {
    await atVerification();
    await click('resend verification email');
    await until(() => expect(said()).toContain('Verification request sent to your email.'));
    expect(world.notify.mock.calls[0][0]).toMatchObject({ caption: 'Please check your email inbox.', icon: 'mdi-email-outline', timeout: 10000 });
    const codes = await world.t.identity.oobCodes();
    expect(codes.filter((c) => c.email === 'wait@example.com' && c.requestType === 'VERIFY_EMAIL')).toHaveLength(1);
  });

  it('reloads on "Continue" and signs out before reloading on "Sign out"', async () => {
    await atVerification();
    await click('Continue');
    expect(reload).toHaveBeenCalledTimes(1);
    expect(hooks.auth!.currentUser).not.toBeNull();
    await click('Sign out');
    await until(() => expect(reload).toHaveBeenCalledTimes(2));
    expect(hooks.auth!.currentUser).toBeNull();
  });
});

describe('password reset', () => {
  async function reset(email: string) {
    open();
    await until(() => expect(buttons()).toContain('Forgot password?'));
    await click('Forgot password?');
    await until(() => expect(pageText()).toContain('Reset your password'));
    await type('Email', email);
    await click('Send restore email');
  }

  it('mails a reset code and shows the sent view', async () => {
    await signUpEmail(world.t.identity.url, 'lost@example.com', 'Secret123');
    await reset('lost@example.com');
    await until(() => expect(pageText()).toContain('Please check your email inbox for further instructions.'));
    expect(said()).toEqual(['Email sent.']);
    const codes = await world.t.identity.oobCodes();
    expect(codes.some((c) => c.email === 'lost@example.com' && c.requestType === 'PASSWORD_RESET')).toBe(true);
    await click('Back');
    await until(() => expect(buttons()).toContain('Login'));
  });

  it('stays on the form when the mail cannot be sent', async () => {
    await reset('');
    await until(() => expect(said()).toContain('Could not send password reset email.'));
    expect(pageText()).toContain('Reset your password');
  });
});
