// Makes users at the Auth emulator through its REST interface, for tests that need ID tokens
// without a browser.
export interface TestUser {
  uid: string;
  idToken: string;
  email: string | null;
}

async function identityPost(identityUrl: string, action: string, body: unknown, apiKey: string): Promise<Record<string, unknown>> {
  const answer = await fetch(`${identityUrl}/identitytoolkit.googleapis.com/v1/accounts:${action}?key=${encodeURIComponent(apiKey)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const value = (await answer.json()) as Record<string, unknown>;
  if (!answer.ok) throw new Error(`identity ${action}: ${answer.status} ${JSON.stringify(value)}`);
  return value;
}

/** A new guest (anonymous) user. */
export async function signUpGuest(identityUrl: string, apiKey = 'demo-api-key'): Promise<TestUser> {
  const value = await identityPost(identityUrl, 'signUp', { returnSecureToken: true }, apiKey);
  return { uid: String(value.localId), idToken: String(value.idToken), email: null };
}

/** A new e-mail user (address not verified). */
export async function signUpEmail(identityUrl: string, email: string, password: string, apiKey = 'demo-api-key'): Promise<TestUser> {
  const value = await identityPost(identityUrl, 'signUp', { email, password, returnSecureToken: true }, apiKey);
  return { uid: String(value.localId), idToken: String(value.idToken), email };
}

/** A new e-mail user whose address counts as verified, set through the emulator's admin interface. */
export async function createVerifiedUser(
  identityUrl: string,
  email: string,
  password: string,
  projectId = 'demo-tolvane',
  apiKey = 'demo-api-key',
): Promise<TestUser> {
  const user = await signUpEmail(identityUrl, email, password, apiKey).catch(async (error: unknown) => {
    if (!String(error).includes('EMAIL_EXISTS')) throw error;
    // a test run once more makes its writer anew: the first try's account goes, and nothing of it stays
    const old = await identityPost(identityUrl, 'signInWithPassword', { email, password, returnSecureToken: true }, apiKey);
    await identityPost(identityUrl, 'delete', { idToken: old.idToken }, apiKey);
    return signUpEmail(identityUrl, email, password, apiKey);
  });
  const answer = await fetch(`${identityUrl}/identitytoolkit.googleapis.com/v1/projects/${projectId}/accounts:update`, {
    method: 'POST',
    headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json' },
    body: JSON.stringify({ localId: user.uid, emailVerified: true }),
  });
  if (!answer.ok) throw new Error(`identity accounts:update: ${answer.status} ${await answer.text()}`);
  // a token issued after the change carries email_verified
  const signIn = await identityPost(identityUrl, 'signInWithPassword', { email, password, returnSecureToken: true }, apiKey);
  return { uid: user.uid, idToken: String(signIn.idToken), email };
}
