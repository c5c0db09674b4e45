// The Google OAuth stand-in for the desktop sign-in: an authorisation endpoint that signs the
// one test account in at once and redirects back to the loopback address with a code and the
// state, and a token endpoint that gives the ID token only for that code with its PKCE verifier.
// The ID token is an unsigned JWT, which the Auth emulator takes as a Google credential.
import crypto from 'node:crypto';
import http from 'node:http';
import { closeServer, listenLoopback, readBody, sendJson, sendText } from '../lib/http.ts';

export const OAUTH_CLIENT_ID = 'tolvane-desktop.stand-in';
export const AUTHORIZATION_PATH = '/o/oauth2/v2/auth';
export const TOKEN_PATH = '/token';

export interface GoogleAccount {
  sub: string;
  email: string;
  name: string;
}

export const GOOGLE_ACCOUNT: GoogleAccount = { sub: '108204561234567890123', email: 'google.writer@example.com', name: 'Google Writer' };

export interface OAuthOptions {
  port?: number;
  clientId?: string;
  account?: GoogleAccount;
}

export interface OAuthStandIn {
  url: string;
  clientId: string;
  authorizationEndpoint: string;
  tokenEndpoint: string;
  close(): Promise<void>;
}

interface PendingCode {
  clientId: string;
  redirectUri: string;
  challenge: string;
}

/** Only a loopback address may take the code, as for Google's desktop clients. */
function isLoopbackRedirect(value: string): boolean {
  try {
    const url = new URL(value);
    return url.protocol === 'http:' && (url.hostname === '127.0.0.1' || url.hostname === '[::1]') && url.port !== '';
  } catch {
    return false;
  }
}

function withQuery(address: string, fields: Record<string, string>): string {
  const url = new URL(address);
  for (const [name, value] of Object.entries(fields)) url.searchParams.set(name, value);
  return url.toString();
}

const base64url = (data: Buffer | string): string => Buffer.from(data).toString('base64url');

export function s256(verifier: string): string {
  return base64url(crypto.createHash('sha256').update(verifier).digest());
}

/** An unsigned JWT with Google's claims for the account. */
export function unsignedIdToken(account: GoogleAccount, clientId: string): string {
  const now = Math.floor(Date.now() / 1000);
  const header = base64url(JSON.stringify({ alg: 'none', typ: 'JWT' }));
  const claims = base64url(
    JSON.stringify({
      iss: 'https://accounts.google.com',
      aud: clientId,
      sub: account.sub,
      email: account.email,
      email_verified: true,
      name: account.name,
      iat: now,
      exp: now + 3600,
    }),
  );
  return `${header}.${claims}.`;
}

export async function startOAuth(options: OAuthOptions = {}): Promise<OAuthStandIn> {
  const clientId = options.clientId ?? OAUTH_CLIENT_ID;
  const account = options.account ?? GOOGLE_ACCOUNT;
  const codes = new Map<string, PendingCode>();

  function authorize(url: URL, res: http.ServerResponse): void {
    const q = url.searchParams;
    const redirectUri = q.get('redirect_uri') ?? '';
    // an unknown client or a redirect elsewhere gets an error page, never a redirect
    if (q.get('client_id') !== clientId) return sendText(res, 400, 'Error 401: invalid_client');
    if (!isLoopbackRedirect(redirectUri)) return sendText(res, 400, 'Error 400: redirect_uri_mismatch');
    const state = q.get('state') ?? '';
    const challenge = q.get('code_challenge') ?? '';
    const back = (fields: Record<string, string>) => {
      res.writeHead(302, { Location: withQuery(redirectUri, state ? { ...fields, state } : fields), 'Content-Length': 0 });
      res.end();
    };
    if (q.get('response_type') !== 'code' || q.get('code_challenge_method') !== 'S256' || !challenge) {
      return back({ error: 'invalid_request' });
    }
    const code = `4/${crypto.randomBytes(18).toString('base64url')}`;
    codes.set(code, { clientId, redirectUri, challenge });
    back({ code, scope: q.get('scope') ?? '' });
  }

  function token(body: URLSearchParams, res: http.ServerResponse): void {
    const refuse = (description: string) => sendJson(res, 400, { error: 'invalid_grant', error_description: description });
    if (body.get('grant_type') !== 'authorization_code') {
      return sendJson(res, 400, { error: 'unsupported_grant_type' });
    }
    const code = body.get('code') ?? '';
    const pending = codes.get(code);
    // a code is good for one attempt, right or wrong
    codes.delete(code);
    if (!pending) return refuse('Malformed auth code.');
    if (body.get('client_id') !== pending.clientId) return sendJson(res, 401, { error: 'invalid_client' });
    if (body.get('redirect_uri') !== pending.redirectUri) return refuse('Bad Request');
    if (s256(body.get('code_verifier') ?? '') !== pending.challenge) return refuse('Invalid code verifier.');
    sendJson(res, 200, {
      access_token: `ya29.${crypto.randomBytes(18).toString('base64url')}`,
      expires_in: 3599,
      token_type: 'Bearer',
      scope: 'openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/userinfo.profile',
      id_token: unsignedIdToken(account, pending.clientId),
    });
  }

  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (req.method === 'GET' && url.pathname === AUTHORIZATION_PATH) return authorize(url, res);
    if (req.method === 'POST' && url.pathname === TOKEN_PATH) {
      readBody(req).then(
        (body) => token(new URLSearchParams(body.toString('utf8')), res),
        () => res.destroy(),
      );
      return;
    }
    sendText(res, 404, 'Not found');
  });
  const port = await listenLoopback(server, options.port ?? 0);
  const url = `http://127.0.0.1:${port}`;
  return {
    url,
    clientId,
    authorizationEndpoint: url + AUTHORIZATION_PATH,
    tokenEndpoint: url + TOKEN_PATH,
    close: () => closeServer(server),
  };
}
