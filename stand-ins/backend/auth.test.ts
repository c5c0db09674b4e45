// Which ID tokens the backend turns away before it asks the identity service.
import { describe, expect, it } from 'vitest';
import { HttpError } from '../lib/http.ts';
import { checkClaims, tokenFromHeader } from './auth.ts';

const NOW = Date.parse('2026-12-16T12:00:00Z');
const encode = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
const token = (claims: Record<string, unknown>) => `${encode({ alg: 'none', typ: 'JWT' })}.${encode(claims)}.`;
const good = { iss: 'https://securetoken.google.com/demo-tolvane', aud: 'demo-tolvane', exp: NOW / 1000 + 60, sub: 'u1' };

describe('ID token claims', () => {
  it('accepts a current token of the project', () => {
    expect(checkClaims(token(good), 'demo-tolvane', NOW).sub).toBe('u1');
  });

  it.each([
    ['another issuer', { ...good, iss: 'https://securetoken.google.com/demo-other' }],
    ['another audience', { ...good, aud: 'demo-other' }],
    ['an expired token', { ...good, exp: NOW / 1000 - 1 }],
    ['no expiry', { ...good, exp: undefined }],
    ['no subject', { ...good, sub: '' }],
  ])('refuses %s with 401', (_what, claims) => {
    expect(() => checkClaims(token(claims), 'demo-tolvane', NOW)).toThrow(expect.objectContaining({ status: 401 }));
  });

  it.each(['', 'abc', 'a.b', 'not.json.at-all'])('refuses the malformed token %j', (value) => {
    expect(() => checkClaims(value, 'demo-tolvane', NOW)).toThrow(HttpError);
  });

  it.each([
    ['tok', 'tok'],
    ['Bearer tok', 'tok'],
    ['bearer  tok ', 'tok'],
    [undefined, undefined],
  ])('reads the header %j as the token %j', (header, expected) => {
    expect(tokenFromHeader(header)).toBe(expected);
  });
});
