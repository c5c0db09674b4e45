// Only in bundles built with TOLVANE_TEST_HOOKS=1: hands the browser tests the application's
// objects and the identity operations they sign in with. Release builds leave this out.
import { createUserWithEmailAndPassword, signInAnonymously, signInWithEmailAndPassword } from 'firebase/auth';
import { identityAuth } from '../services/identity';
import { useLayoutStore } from '../stores/layout';
import { useLocalDataStore } from '../stores/localData';
import type { AppInstance } from './appInstance';

export interface TestHooks extends AppInstance {
  identityAuth: typeof identityAuth;
  signInAnonymously: typeof signInAnonymously;
  signInWithEmailAndPassword: typeof signInWithEmailAndPassword;
  createUserWithEmailAndPassword: typeof createUserWithEmailAndPassword;
  useLayoutStore: typeof useLayoutStore;
  useLocalDataStore: typeof useLocalDataStore;
}

declare global {
  interface Window {
    __TOLVANE_TEST__?: TestHooks;
  }
}

export function exposeTestHooks(instance: AppInstance): void {
  window.__TOLVANE_TEST__ = {
    ...instance,
    identityAuth,
    signInAnonymously,
    signInWithEmailAndPassword,
    createUserWithEmailAndPassword,
    useLayoutStore,
    useLocalDataStore,
  };
}
