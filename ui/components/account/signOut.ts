// Leaving the account: every way out ends in a page reload, which resets every store.
import { signOut } from 'firebase/auth';
import { identityAuth } from '../../services/identity';

/** The page reload, behind an object so that tests can watch it (jsdom cannot navigate). */
export const page = {
  reload(): void {
    window.location.reload();
  },
};

/** Signs out at the identity service, then reloads the page, also when the sign-out fails. */
export async function signOutAndReload(): Promise<void> {
  const auth = identityAuth();
  try {
    if (auth) await signOut(auth);
  } catch (error) {
    // the writer asked to leave: a page that stays as it was would look like nothing happened
    console.error('[Account] sign-out failed:', error);
  }
  page.reload();
}
