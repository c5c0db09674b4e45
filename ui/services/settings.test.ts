import { describe, expect, it } from 'vitest';
import { resolveSettings } from './settings';

describe('deployment settings', () => {
  it('default to the local stand-ins and the identity emulator', () => {
    const s = resolveSettings({});
    expect(s).toMatchObject({
      backendBaseUrl: 'http://127.0.0.1:5050/',
      authEmulatorHost: '127.0.0.1:9099',
      contentServerBaseUrl: 'http://127.0.0.1:8055',
      contentAssetBaseUrl: 'http://127.0.0.1:8055/assets/',
      openAiBaseUrl: 'http://127.0.0.1:5070/openai/v1',
      anthropicBaseUrl: 'http://127.0.0.1:5070/anthropic',
      ollamaUrl: 'http://127.0.0.1:11434',
      lmStudioPort: 1234,
      featureBoardBaseUrl: 'http://127.0.0.1:5090',
      featureBoardKey: '6f1c2a7e-0b4d-4c8e-9a51-3d2f7b9e4c10',
      communityChatUrl: 'http://127.0.0.1:5090/chat/invite',
      supportEmail: 'support@example.com',
      demoEmbedUrls: [2, 3, 4, 5].map((n) => `http://127.0.0.1:5090/demos/${n}`),
    });
    expect(s.firebase).toMatchObject({ apiKey: 'demo-api-key', projectId: 'demo-tolvane' });
  });

  it.each([
    ['a base URL without the final slash gets one', { TOLVANE_BACKEND_BASE_URL: 'https://api.example.test' }, 'backendBaseUrl', 'https://api.example.test/'],
    ['a base URL with it is kept', { TOLVANE_BACKEND_BASE_URL: 'https://api.example.test/v2/' }, 'backendBaseUrl', 'https://api.example.test/v2/'],
    ['an empty emulator host means the real identity service', { TOLVANE_AUTH_EMULATOR_HOST: '' }, 'authEmulatorHost', ''],
    ['"off" also turns the emulator off', { TOLVANE_AUTH_EMULATOR_HOST: 'off' }, 'authEmulatorHost', ''],
    ['a port that is not a number falls back', { TOLVANE_LMSTUDIO_PORT: 'x' }, 'lmStudioPort', 1234],
    ['a port is read as a number', { TOLVANE_LMSTUDIO_PORT: '4321' }, 'lmStudioPort', 4321],
  ] as const)('%s', (_label, env, field, expected) => {
    expect(resolveSettings(env)[field]).toBe(expected);
  });

  it('read the demo addresses as a list, with commas or white space between them', () => {
    const env = { TOLVANE_DEMO_EMBED_URLS: ' https://demo.test/a, https://demo.test/b\nhttps://demo.test/c ,,https://demo.test/d ' };
    expect(resolveSettings(env).demoEmbedUrls).toEqual(['https://demo.test/a', 'https://demo.test/b', 'https://demo.test/c', 'https://demo.test/d']);
    expect(resolveSettings({ TOLVANE_DEMO_EMBED_URLS: '' }).demoEmbedUrls).toEqual([]);
  });
});
