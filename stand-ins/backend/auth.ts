// Checks the ID tokens that reach the backend. The Auth emulator issues unsigned tokens, so this
// decodes them, checks issuer, audience and expiry, and asks the emulator whether the account
// exists. The production backend verifies each token's signature against Google's keys instead.
import { HttpError } from '../lib/http.ts';

export interface IdentityLink {
  /** Base URL of the Auth emulator (or the proxy in front of it). */
  url: string;
  projectId: string;
  apiKey: string;
}

export interface TokenUser {
  uid: string;
  email: string | null;
  anonymous: boolean;
}

interface TokenClaims {
  iss?: string;
  aud?: string;
  exp?: number;
  sub?: string;
  email?: string;
  firebase?: { sign_in_provider?: string };
}

function decodePart(part: string): unknown {
  return JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
}

/** The claims of a token, or a 401 when it is no JWT of this identity project or has expired. */
export function checkClaims(token: string, projectId: string, now = Date.now()): TokenClaims {
  const parts = token.split('.');
  if (parts.length !== 3) throw new HttpError(401, 'Malformed ID token');
  let claims: TokenClaims;
  try {
    decodePart(parts[0]);
    claims = decodePart(parts[1]) as TokenClaims;
  } catch {
    throw new HttpError(401, 'Malformed ID token');
  }
  if (claims.iss !== `https://securetoken.google.com/${projectId}`) throw new HttpError(401, 'Wrong token issuer');
  if (claims.aud !== projectId) throw new HttpError(401, 'Wrong token audience');
  if (typeof claims.exp !== 'number' || claims.exp * 1000 <= now) throw new HttpError(401, 'ID token expired');
  if (!claims.sub) throw new HttpError(401, 'ID token without subject');
  return claims;
}

export async function verifyIdToken(token: string | undefined, identity: IdentityLink): Promise<TokenUser> {
  if (!token) throw new HttpError(401, 'Missing ID token');
  const claims = checkClaims(token, identity.projectId);
  const answer = await fetch(
    `${identity.url}/identitytoolkit.googleapis.com/v1/accounts:lookup?key=${encodeURIComponent(identity.apiKey)}`,
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ idToken: token }) },
  );
  if (!answer.ok) throw new HttpError(401, 'Unknown or revoked ID token');
  const found = (await answer.json()) as { users?: { localId: string; email?: string }[] };
  const user = found.users?.[0];
  if (!user || user.localId !== claims.sub) throw new HttpError(401, 'Unknown user');
  return {
    uid: user.localId,
    email: user.email ?? null,
    anonymous: claims.firebase?.sign_in_provider === 'anonymous',
  };
}

/** The bare token of the Authorization header; the bearer form (hub, OpenAI client) is accepted too. */
export function tokenFromHeader(value: string | undefined): string | undefined {
  if (!value) return undefined;
  const trimmed = value.trim();
  return trimmed.toLowerCase().startsWith('bearer ') ? trimmed.slice(7).trim() : trimmed;
}
