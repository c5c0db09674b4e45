// The moment the writer is in: a restored sign-in once start-up has loaded for it, or a sign-in of
// the dialog once the dialog has closed and the project selection is up. What must never cover the
// sign-in dialog (the update offer) waits for it.

let announce: () => void = () => {};
const signedIn = new Promise<void>((resolve) => (announce = resolve));

/** Says, once in the page's life, that the writer is signed in and the first dialogs are up. */
export function markWriterSignedIn(): void {
  announce();
}

/** Resolves once the writer is signed in. */
export function writerSignedIn(): Promise<void> {
  return signedIn;
}
