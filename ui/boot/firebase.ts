import type { FirebaseApp } from 'firebase/app';
import { VueFire, VueFireAuthOptionsFromAuth } from 'vuefire';
import { startIdentity, waitForCurrentUser } from '../services/identity';
import { awaitStoredSignIn } from '../services/signInKnown';
import type { BootContext } from './appInstance';

/** The initialised identity project, once this step has run. */
export let firebaseApp: FirebaseApp | null = null;

export default ({ app }: BootContext) => {
  const identity = startIdentity();
  firebaseApp = identity.app;
  awaitStoredSignIn(waitForCurrentUser());
  // the binding gets the auth instance made above, so the emulator connection applies to it
  app.use(VueFire, {
    firebaseApp: identity.app,
    modules: [VueFireAuthOptionsFromAuth({ auth: identity.auth })],
  });
};
