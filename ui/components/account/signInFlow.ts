// The ways into the application and what follows a sign-in: the backend's login report, the
// verification gate, loading the user's data, and the project selection.
import { Notify } from 'quasar';
import {
  GoogleAuthProvider,
  browserPopupRedirectResolver,
  createUserWithEmailAndPassword,
  sendEmailVerification,
  sendPasswordResetEmail,
  signInAnonymously,
  signInWithCredential,
  signInWithEmailAndPassword,
  signInWithPopup,
  validatePassword,
  type Auth,
  type User,
} from 'firebase/auth';
import { apiDeleteCurrentUser, apiOnLogin } from '../../services/backend';
import { identityAuth } from '../../services/identity';
import { runsInDesktopApp, signInWithGoogleInSystemBrowser } from '../../services/shell';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { useLocalDataStore } from '../../stores/localData';
import { startTimers } from '../frame/layoutLifecycle';
import { markWriterSignedIn } from '../frame/writerSignedIn';
import { page } from './signOut';
import { notifyKeysUnavailable } from '../frame/keysUnavailable';
import { listProjectsAhead } from '../files/projectListing';

const ACCOUNT_ICON = 'mdi-account-outline';
const EMAIL_ICON = 'mdi-email-outline';

type Operation = 'signIn' | 'register' | 'passwordReset' | 'verification';

function errorCode(error: unknown): string {
  return typeof error === 'object' && error !== null && 'code' in error ? String((error as { code: unknown }).code) : '';
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The text shown for a failure of the identity service in one of the dialog's operations. */
export function authErrorText(operation: Operation, error: unknown): string {
  const code = errorCode(error);
  switch (operation) {
    case 'signIn':
      return code === 'auth/invalid-credential' ? 'Invalid email or password.' : 'Sign in failed.';
    case 'register':
      return code === 'auth/email-already-in-use' ? 'Email already in use.' : `Registration failed: ${errorMessage(error)}`;
    case 'passwordReset':
      return code === 'auth/too-many-requests'
        ? 'You need to wait before sending another password reset email.'
        : 'Could not send password reset email.';
    case 'verification':
      return code === 'auth/too-many-requests'
        ? 'You need to wait before sending another verification email.'
        : 'Could not send verification email.';
  }
}

function notifyFailure(message: string, withAccountIcon: boolean): void {
  Notify.create({
    message,
    color: 'negative',
    position: 'top',
    timeout: 4000,
    ...(withAccountIcon ? { icon: ACCOUNT_ICON } : {}),
  });
}

function requireAuth(): Auth {
  const auth = identityAuth();
  if (!auth) throw new Error('The identity service is not available');
  return auth;
}

/** A user who must verify the address before going on (guests never do). */
export function needsVerification(user: User | null): boolean {
  return !!user && !user.isAnonymous && !user.emailVerified;
}

/** The common end of every sign-in of the dialog. */
export async function completeSignIn(user: User, options: { registration?: boolean } = {}): Promise<void> {
  const layout = useLayoutStore();
  // A writer who goes on to the selection keeps the dialog until the login report is answered:
  // closing it, then opening the selection, drew the page anew twice, and the answer waited for
  // the first. Each request goes out before the page is drawn anew.
  const unverified = needsVerification(user);
  const reported = user.getIdToken().then(async (idToken) => {
    await apiOnLogin(idToken);
    return idToken;
  });
  if (unverified) layout.loginDialogOpen = false;
  let token: string;
  try {
    token = await reported;
  } catch (error) {
    layout.loginDialogOpen = false;
    // the backend client has shown "Login verification failed."
    console.error('[Account] login report failed:', error);
    markWriterSignedIn();
    return;
  }
  if (unverified) {
    layout.loginDialogOpen = true;
    return;
  }
  listProjectsAhead(token);
  layout.loginDialogOpen = false;
  layout.projectSelectionDialogOpen = true;
  layout.setLoadingDialogOpen(true, options.registration ? 'Creating user...' : 'Logging in');
  try {
    useFilesStore().loadLocalSettings();
    // the key store, the user's record and the model catalogue do not wait on each other, and
    // none of them fails: the loading ends with the slowest
    const keys = useLocalDataStore().loadLocalDataAtStart();
    const userData = layout.loadUserData();
    const models = layout.loadModelData();
    notifyKeysUnavailable(await keys);
    await userData;
    await models;
  } catch (error) {
    console.error('[Account] loading after sign-in failed:', error);
    return;
  } finally {
    layout.setLoadingDialogOpen(false);
    // the sign-in dialog is closed and the project selection up: what waited for the writer opens
    markWriterSignedIn();
  }
  Notify.create({
    message: user.isAnonymous ? 'Logged in as guest' : `Logged in as ${user.email ?? ''}`,
    icon: ACCOUNT_ICON,
    color: 'positive',
    position: 'top',
    timeout: 4000,
  });
  startTimers();
}

/**
 * Runs one sign-in at the identity service; a failure is shown and leaves everything as it was.
 * An attempt that gives null was given up for a newer one: nothing to say.
 */
async function signInWith(attempt: (auth: Auth) => Promise<{ user: User } | null>): Promise<boolean> {
  let user: User;
  try {
    const signedIn = await attempt(requireAuth());
    if (!signedIn) return false;
    ({ user } = signedIn);
  } catch (error) {
    if (!errorCode(error)) console.error('[Account] sign-in failed:', errorMessage(error));
    notifyFailure(authErrorText('signIn', error), true);
    return false;
  }
  await completeSignIn(user);
  return true;
}

export function signInAsGuest(): Promise<boolean> {
  return signInWith((auth) => signInAnonymously(auth));
}

/**
 * Google refuses its sign-in pages inside the shell's web view, so the desktop signs in through the
 * system browser and hands the ID token over as a Google credential; a browser keeps the pop-up.
 */
export function signInWithGoogle(): Promise<boolean> {
  if (!runsInDesktopApp()) return signInWith((auth) => signInWithPopup(auth, new GoogleAuthProvider(), browserPopupRedirectResolver));
  return signInWith(async (auth) => {
    const idToken = await signInWithGoogleInSystemBrowser();
    return idToken === null ? null : signInWithCredential(auth, GoogleAuthProvider.credential(idToken));
  });
}

export function signInWithEmail(email: string, password: string): Promise<boolean> {
  return signInWith((auth) => signInWithEmailAndPassword(auth, email, password));
}

/** Registers an e-mail account; a new, unverified account gets its verification mail. */
export async function registerAccount(email: string, password: string, repeated: string): Promise<boolean> {
  if (password !== repeated) {
    notifyFailure('Passwords do not match', true);
    return false;
  }
  let user: User;
  try {
    const auth = requireAuth();
    const status = await validatePassword(auth, password);
    if (!status.isValid) {
      notifyFailure('Password does not meet requirements.', true);
      return false;
    }
    ({ user } = await createUserWithEmailAndPassword(auth, email, password));
  } catch (error) {
    notifyFailure(authErrorText('register', error), true);
    return false;
  }
  if (needsVerification(user)) {
    await sendVerificationMail(user, false);
    return true;
  }
  await completeSignIn(user, { registration: true });
  return true;
}

/** Sends the verification mail; says so on success only when asked to. */
export async function sendVerificationMail(user: User | null, confirm: boolean): Promise<boolean> {
  try {
    if (!user) throw new Error('No signed-in user');
    await sendEmailVerification(user);
  } catch (error) {
    notifyFailure(authErrorText('verification', error), false);
    return false;
  }
  if (confirm) {
    Notify.create({
      message: 'Verification request sent to your email.',
      caption: 'Please check your email inbox.',
      icon: EMAIL_ICON,
      position: 'top',
      timeout: 10000,
    });
  }
  return true;
}

export async function sendPasswordReset(email: string): Promise<boolean> {
  try {
    await sendPasswordResetEmail(requireAuth(), email);
  } catch (error) {
    notifyFailure(authErrorText('passwordReset', error), false);
    return false;
  }
  Notify.create({ message: 'Email sent.', icon: EMAIL_ICON, position: 'top', timeout: 4000 });
  return true;
}

/** Typed into the second confirmation, exactly, to delete the account. */
export const DELETE_CONFIRMATION = 'DELETE';

/**
 * Asks the backend to delete the signed-in account and reloads once it is gone. A failure is shown
 * and the page stays, so that the writer sees the account was not deleted.
 */
export async function deleteAccountAndReload(): Promise<boolean> {
  const user = identityAuth()?.currentUser ?? null;
  if (user) {
    let token: string;
    try {
      token = await user.getIdToken();
    } catch (error) {
      console.error('[Account] account deletion failed:', error);
      Notify.create({ message: 'User delete failed.', color: 'negative', position: 'top', timeout: 4000 });
      return false;
    }
    try {
      await apiDeleteCurrentUser(token);
    } catch (error) {
      // the backend client has shown "User delete failed."
      console.error('[Account] account deletion failed:', error);
      return false;
    }
  }
  page.reload();
  return true;
}
