// The identity stand-in as the Firebase SDK sees it: sign-ins, the password policy, e-mail codes.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { deleteApp, initializeApp, type FirebaseApp } from 'firebase/app';
import {
  GoogleAuthProvider,
  applyActionCode,
  confirmPasswordReset,
  connectAuthEmulator,
  createUserWithEmailAndPassword,
  getAuth,
  sendEmailVerification,
  sendPasswordResetEmail,
  signInAnonymously,
  signInWithCredential,
  signInWithEmailAndPassword,
  validatePassword,
  type Auth,
} from 'firebase/auth';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createVerifiedUser, signUpEmail } from '../lib/identityClient.ts';
import { startIdentity, type IdentityStandIn } from './index.ts';

let identity: IdentityStandIn;
let app: FirebaseApp;
let auth: Auth;
let appCount = 0;

beforeAll(async () => {
  identity = await startIdentity();
}, 90_000);

afterAll(async () => {
  await identity?.stop();
});

beforeEach(async () => {
  if (app) await deleteApp(app);
  await identity.reset();
  app = initializeApp({ apiKey: 'demo-api-key', projectId: identity.projectId, authDomain: 'demo-tolvane.firebaseapp.com' }, `t${appCount++}`);
  auth = getAuth(app);
  connectAuthEmulator(auth, identity.url, { disableWarnings: true });
});

async function codeFor(email: string, requestType: string): Promise<string> {
  const codes = (await identity.oobCodes()).filter((c) => c.email === email && c.requestType === requestType);
  expect(codes.length).toBeGreaterThan(0);
  return codes[codes.length - 1].oobCode;
}

describe('identity stand-in', () => {
  it('signs in a guest whose token names the anonymous provider', async () => {
    const { user } = await signInAnonymously(auth);
    expect(user.isAnonymous).toBe(true);
    const token = await user.getIdTokenResult();
    expect(token.signInProvider).toBe('anonymous');
    expect(token.claims.aud).toBe('demo-tolvane');
  });

  it.each([
    ['Abcdefg1', true],
    ['abcdefg1', false],
    ['ABCDEFG1', false],
    ['Abcdefgh', false],
    ['Abc1', false],
  ])('checks the password %s against the project policy (valid: %s)', async (password, valid) => {
    const status = await validatePassword(auth, password);
    expect(status.isValid).toBe(valid);
  });

  it('registers an e-mail user, verifies the address with the mailed code', async () => {
    const { user } = await createUserWithEmailAndPassword(auth, 'writer@example.com', 'Secret123');
    expect(user.emailVerified).toBe(false);
    await sendEmailVerification(user);
    await applyActionCode(auth, await codeFor('writer@example.com', 'VERIFY_EMAIL'));
    await user.reload();
    expect(user.emailVerified).toBe(true);
  });

  it('answers a wrong password and an unknown address with auth/invalid-credential', async () => {
    await createUserWithEmailAndPassword(auth, 'a@example.com', 'Secret123');
    await auth.signOut();
    await expect(signInWithEmailAndPassword(auth, 'a@example.com', 'Wrong1234')).rejects.toMatchObject({ code: 'auth/invalid-credential' });
    await expect(signInWithEmailAndPassword(auth, 'nobody@example.com', 'Secret123')).rejects.toMatchObject({ code: 'auth/invalid-credential' });
    await expect(createUserWithEmailAndPassword(auth, 'a@example.com', 'Other1234')).rejects.toMatchObject({ code: 'auth/email-already-in-use' });
  });

  it('resets a password with the mailed code', async () => {
    await createUserWithEmailAndPassword(auth, 'b@example.com', 'Secret123');
    await auth.signOut();
    await sendPasswordResetEmail(auth, 'b@example.com');
    await confirmPasswordReset(auth, await codeFor('b@example.com', 'PASSWORD_RESET'), 'Renewed456');
    const { user } = await signInWithEmailAndPassword(auth, 'b@example.com', 'Renewed456');
    expect(user.email).toBe('b@example.com');
  });

  it('signs in with a Google credential, verified address included', async () => {
    const googleToken = JSON.stringify({ sub: 'google-123', email: 'g@example.com', email_verified: true });
    const { user } = await signInWithCredential(auth, GoogleAuthProvider.credential(googleToken));
    expect(user.email).toBe('g@example.com');
    expect(user.emailVerified).toBe(true);
    expect(user.providerData[0]?.providerId).toBe('google.com');
  });

  it('makes verified users for tests that sign in through the form', async () => {
    const made = await createVerifiedUser(identity.url, 'ready@example.com', 'Secret123');
    const claims = JSON.parse(Buffer.from(made.idToken.split('.')[1], 'base64url').toString());
    expect(claims.email_verified).toBe(true);
    const { user } = await signInWithEmailAndPassword(auth, 'ready@example.com', 'Secret123');
    expect(user.emailVerified).toBe(true);
  });

  it('keeps its accounts across a restart when given a folder', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'identity-kept-'));
    let kept = await startIdentity({ dataDir: dir });
    const created = await signUpEmail(kept.url, 'kept@example.com', 'Secret123');
    await kept.stop();
    kept = await startIdentity({ dataDir: dir });
    try {
      const keptApp = initializeApp({ apiKey: 'demo-api-key', projectId: kept.projectId }, `kept${appCount++}`);
      const keptAuth = getAuth(keptApp);
      connectAuthEmulator(keptAuth, kept.url, { disableWarnings: true });
      const { user } = await signInWithEmailAndPassword(keptAuth, 'kept@example.com', 'Secret123');
      expect(user.uid).toBe(created.uid);
      await deleteApp(keptApp);
    } finally {
      await kept.stop();
    }
  }, 60_000);
});
