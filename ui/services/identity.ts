// The cloud identity project (Firebase Authentication). Created once by the "firebase" boot step;
// everything else reaches the signed-in user through this module or the VueFire binding.
import { initializeApp, type FirebaseApp } from 'firebase/app';
import {
  browserLocalPersistence,
  browserSessionPersistence,
  connectAuthEmulator,
  indexedDBLocalPersistence,
  initializeAuth,
  type Auth,
  type User,
} from 'firebase/auth';
import { settings, type TolvaneSettings } from './settings';

export interface Identity {
  app: FirebaseApp;
  auth: Auth;
}

let identity: Identity | null = null;

/** Initialises the identity project once; later calls return the same objects. */
export function startIdentity(config: TolvaneSettings = settings): Identity {
  if (identity) return identity;
  const app = initializeApp(config.firebase);
  // No pop-up resolver here: given at start, the SDK loads Google's frame before it knows the
  // user (the shell's web view counts as Safari); the pop-up sign-in brings its own.
  const auth = initializeAuth(app, {
    // stays signed in across restarts; falls back where the web view lacks IndexedDB
    persistence: [indexedDBLocalPersistence, browserLocalPersistence, browserSessionPersistence],
  });
  if (config.authEmulatorHost) {
    connectAuthEmulator(auth, `http://${config.authEmulatorHost}`, { disableWarnings: true });
  }
  identity = { app, auth };
  return identity;
}

/** The authentication instance, or null when the identity boot step has not run (or failed to load). */
export function identityAuth(): Auth | null {
  return identity?.auth ?? null;
}

/** Waits once until a stored sign-in is restored (or none found); the user or null. */
export async function waitForCurrentUser(): Promise<User | null> {
  const auth = identityAuth();
  if (!auth) return null;
  await auth.authStateReady();
  return auth.currentUser;
}
