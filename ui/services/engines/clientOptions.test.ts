// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isLoopbackUrl, modelServerFetch } from './clientOptions';

afterEach(() => {
  delete window.shellBridge;
});

describe('requests to local model servers', () => {
  it.each([
    ['http://127.0.0.1:11434/api/chat', true],
    ['http://localhost:1234/v1/models', true],
    ['http://127.8.9.10/', true],
    ['http://[::1]:11434/', true],
    ['https://localhost/', false],
    ['http://127.0.0.1.example.org/', false],
    ['http://user:pw@127.0.0.1/', false],
    ['http://127.0.0.1\\@evil.tolvane.invalid/v1', false],
    ['http://localhost@evil.tolvane.invalid/', false],
    ['http://192.168.1.5:11434/', false],
    ['https://api.openai.com/v1', false],
    ['not a url', false],
  ])('%s is on this machine: %s', (url, loopback) => {
    expect(isLoopbackUrl(url)).toBe(loopback);
  });

  it('go through the shell in the desktop application; other requests keep their own fetch', async () => {
    const invoke = vi.fn(async (_command: string, payload?: unknown) => {
      const channel = (payload as { onEvent: number }).onEvent;
      callbacks.get(channel)?.({ event: 'head', status: 200, statusText: 'OK', headers: [] });
      return null;
    });
    const callbacks = new Map<number, (m: unknown) => void>();
    window.shellBridge = {
      invokeShell: invoke,
      registerCallback: (cb) => (callbacks.set(1, cb), 1),
      unregisterCallback: (id) => void callbacks.delete(id),
    };
    const own = vi.fn(async () => new Response('own'));
    const chosen = modelServerFetch(own)!;
    await chosen('http://127.0.0.1:11434/api/tags');
    expect(invoke).toHaveBeenCalledWith('http|fetch', expect.objectContaining({ url: 'http://127.0.0.1:11434/api/tags' }));
    expect(own).not.toHaveBeenCalled();
    expect(await (await chosen('https://api.openai.com/v1/models')).text()).toBe('own');
  });

  it('are left to the given fetch in a browser', () => {
    const own = vi.fn();
    expect(modelServerFetch(own as unknown as typeof fetch)).toBe(own);
    expect(modelServerFetch()).toBeUndefined();
  });
});
