import { describe, expect, it } from 'vitest';
import { consoleInputText, REDACTED } from './consoleInput';

describe('consoleInputText', () => {
  it.each([
    ['{"a":1,"b":[2]}', '{\n  "a": 1,\n  "b": [\n    2\n  ]\n}'],
    ['[{"role":"user","content":"Hi"}]', '[\n  {\n    "role": "user",\n    "content": "Hi"\n  }\n]'],
    ['{not json}', '{not json}'],
    ['plain text {"a":1}', 'plain text {"a":1}'],
    ['', ''],
  ])('%s', (input, shown) => {
    expect(consoleInputText(input)).toBe(shown);
  });

  it.each([
    ['{"apiKey":"abc123","prompt":"x"}', 'abc123'],
    ['{"headers":{"Authorization":"Bearer tok-987"}}', 'tok-987'],
    ['Use sk-proj-ABCDEFGH12345678 please', 'sk-proj-ABCDEFGH12345678'],
    ['token eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl here', 'eyJhbGciOiJSUzI1NiJ9'],
    ['[{"role":"user","content":"my key is custom-secret-1"}]', 'custom-secret-1'],
  ])('hides the secret in %s', (input, secret) => {
    const shown = consoleInputText(input, ['custom-secret-1']);
    expect(shown).not.toContain(secret);
    expect(shown).toContain(REDACTED);
  });
});
