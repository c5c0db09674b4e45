// The OAuth stand-in as the shell's sign-in meets it: a redirect back to the loopback address,
// and an ID token only for the code with its PKCE verifier, once.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { GOOGLE_ACCOUNT, OAUTH_CLIENT_ID, s256, startOAuth, type OAuthStandIn } from './index.ts';

let oauth: OAuthStandIn;
beforeAll(async () => {
  oauth = await startOAuth();
});
afterAll(async () => {
  await oauth?.close();
});

const REDIRECT = 'http://127.0.0.1:45123/';
const VERIFIER = 'a-verifier-of-the-shell-that-is-long-enough-0123';

function authorize(fields: Record<string, string> = {}): Promise<Response> {
  const url = new URL(oauth.authorizationEndpoint);
  const all = {
    client_id: OAUTH_CLIENT_ID,
    redirect_uri: REDIRECT,
    response_type: 'code',
    scope: 'openid email profile',
    state: 'st-1',
    code_challenge: s256(VERIFIER),
    code_challenge_method: 'S256',
    ...fields,
  };
  for (const [name, value] of Object.entries(all)) url.searchParams.set(name, value);
  return fetch(url, { redirect: 'manual' });
}

async function codeFrom(answer: Response): Promise<string> {
  expect(answer.status).toBe(302);
  const back = new URL(answer.headers.get('location') ?? '');
  expect(back.origin + back.pathname).toBe(REDIRECT);
  expect(back.searchParams.get('state')).toBe('st-1');
  return back.searchParams.get('code') ?? '';
}

function exchange(code: string, fields: Record<string, string> = {}): Promise<Response> {
  return fetch(oauth.tokenEndpoint, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({
      grant_type: 'authorization_code',
      code,
      redirect_uri: REDIRECT,
      client_id: OAUTH_CLIENT_ID,
      code_verifier: VERIFIER,
      ...fields,
    }),
  });
}

describe('OAuth stand-in', () => {
  it('gives the account in an ID token for the code and its verifier, once', async () => {
    const code = await codeFrom(await authorize());
    const answer = await exchange(code);
    expect(answer.status).toBe(200);
    const { id_token } = (await answer.json()) as { id_token: string };
    const claims = JSON.parse(Buffer.from(id_token.split('.')[1], 'base64url').toString()) as Record<string, unknown>;
    expect(claims).toMatchObject({ sub: GOOGLE_ACCOUNT.sub, email: GOOGLE_ACCOUNT.email, email_verified: true, aud: OAUTH_CLIENT_ID });

    const again = await exchange(code);
    expect(again.status).toBe(400);
    expect(await again.json()).toMatchObject({ error: 'invalid_grant' });
  });

  it.each([
    ['another verifier', { code_verifier: 'someone-elses-verifier-that-is-long-enough-000' }],
    ['another redirect address', { redirect_uri: 'http://127.0.0.1:45124/' }],
  ])('refuses the code with %s and does not take it a second time', async (_name, fields) => {
    const code = await codeFrom(await authorize());
    expect(await (await exchange(code, fields)).json()).toMatchObject({ error: 'invalid_grant' });
    expect((await exchange(code)).status).toBe(400);
  });

  it.each([
    ['an unknown client', { client_id: 'other' }, 'invalid_client'],
    ['a redirect off this machine', { redirect_uri: 'https://attacker.example/' }, 'redirect_uri_mismatch'],
  ])('shows an error page instead of redirecting for %s', async (_name, fields, text) => {
    const answer = await authorize(fields);
    expect(answer.status).toBe(400);
    expect(await answer.text()).toContain(text);
  });

  it('sends a sign-in without PKCE back with an error and no code', async () => {
    const answer = await authorize({ code_challenge_method: 'plain' });
    const back = new URL(answer.headers.get('location') ?? '');
    expect(back.searchParams.get('error')).toBe('invalid_request');
    expect(back.searchParams.get('state')).toBe('st-1');
    expect(back.searchParams.has('code')).toBe(false);
  });
});
