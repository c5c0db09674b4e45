// Whether the identity service has restored a stored sign-in (or found none) yet, without loading
// the identity service itself: the identity boot step hands its wait over here.

let known: Promise<unknown> = Promise.resolve();

/** Called once by the identity boot step with its wait for the stored sign-in. */
export function awaitStoredSignIn(wait: Promise<unknown>): void {
  // a failed restore counts as known: the layout then finds no user
  known = wait.catch(() => undefined);
}

/** Resolves once the stored sign-in is known; at once when there is no identity service. */
export function storedSignInKnown(): Promise<unknown> {
  return known;
}
