// The address of the embedded feature-voting board for the signed-in user.

export interface BoardUser {
  uid: string;
  email: string | null;
  displayName: string | null;
}

/** Null while nobody is signed in or the board is not configured. Every value is percent-encoded. */
export function feedbackBoardUrl(baseUrl: string, apiKey: string, user: BoardUser | null | undefined): string | null {
  if (!baseUrl || !user) return null;
  let board: URL;
  try {
    board = new URL(`${baseUrl.replace(/\/+$/, '')}/board`);
  } catch {
    return null;
  }
  // encodeURIComponent, not URLSearchParams: a form encoding turns a blank into "+"
  const query = [
    ['api_key', apiKey],
    ['is_embed', 'true'],
    ['user_id', user.uid],
    ['user_email', user.email ?? ''],
    ['user_name', user.displayName ?? ''],
  ]
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
    .join('&');
  return `${board.origin}${board.pathname}?${query}`;
}
