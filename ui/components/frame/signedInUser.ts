// The signed-in user for the toolbar, followed while the calling component is mounted.
import { onMounted, onUnmounted, shallowRef } from 'vue';
import { onAuthStateChanged, signOut, type User } from 'firebase/auth';
import { identityAuth } from '../../services/identity';

export function useSignedInUser() {
  const user = shallowRef<User | null>(identityAuth()?.currentUser ?? null);
  let stop: (() => void) | null = null;
  onMounted(() => {
    const auth = identityAuth();
    if (auth) stop = onAuthStateChanged(auth, (next) => (user.value = next));
  });
  onUnmounted(() => stop?.());
  return user;
}

/** Signs out at the identity service and reloads the page, which resets every store. */
export async function signOutAndReload(): Promise<void> {
  const auth = identityAuth();
  try {
    if (auth) await signOut(auth);
  } catch (error) {
    // still signed in: a reload would only show the same account again
    console.error('[Account] sign-out failed:', error);
    return;
  }
  window.location.reload();
}
