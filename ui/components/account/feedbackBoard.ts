// The address of the embedded feature-voting board for the signed-in user.

export interface BoardUser {
  uid: string;
  email: string | null;
  displayName: string | null;
}

/** Null while nobody is signed in or the board is not configured. Every value is percent-encoded. */
export function feedbackBoardUrl(baseUrl: string, apiKey: string, user: BoardUser | null | undefined): string | null {
  if (!baseUrl || !user) return null;
  let url: URL;
  try {
    url = new URL(`${baseUrl.replace(/\/+$/, '')}/board`);
  } catch {
    return null;
  }
  url.searchParams.set('api_key', apiKey);
  url.searchParams.set('is_embed', 'true');
  url.searchParams.set('user_id', user.uid);
  url.searchParams.set('user_email', user.email ?? '');
  url.searchParams.set('user_name', user.displayName ?? '');
  return url.toString();
}
