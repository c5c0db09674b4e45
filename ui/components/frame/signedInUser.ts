// The signed-in user for the toolbar, followed while the calling component is mounted.
import { onMounted, onUnmounted, shallowRef } from 'vue';
import { onAuthStateChanged, type User } from 'firebase/auth';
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

export { signOutAndReload } from '../account/signOut';
