// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as shell from './shell';
import { SHELL_COMMANDS, type ShellBridge } from './shell';

type Call = { command: string; payload: unknown; options: unknown };

function installBridge(answer: (command: string) => unknown = () => null) {
  const calls: Call[] = [];
  const callbacks = new Map<number, (m: unknown) => void>();
  let next = 1;
  const bridge: ShellBridge = {
    invokeShell: vi.fn(async (command: string, payload?: unknown, options?: unknown) => {
      calls.push({ command, payload, options });
      return answer(command);
    }),
    registerCallback: (cb) => {
      callbacks.set(next, cb);
      return next++;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
  };
  window.shellBridge = bridge;
  return { calls, callbacks };
}

afterEach(() => {
  delete window.shellBridge;
  vi.restoreAllMocks();
});

describe('desktop calls', () => {
  it.each([
    ['pickOpenPath', () => shell.pickOpenPath({ filters: [{ name: 'Tolvane Project File', extensions: ['tolva'] }] }), SHELL_COMMANDS.pickOpenPath, { options: { multiple: false, filters: [{ name: 'Tolvane Project File', extensions: ['tolva'] }] } }],
    ['pickSavePath', () => shell.pickSavePath({ filters: [] }), SHELL_COMMANDS.pickSavePath, { options: { filters: [] } }],
    ['readTextFileAt', () => shell.readTextFileAt('/a.tolva'), SHELL_COMMANDS.readTextFileAt, { path: '/a.tolva', options: {} }],
    ['readBinaryFileAt', () => shell.readBinaryFileAt('/b.zip'), SHELL_COMMANDS.readBinaryFileAt, { path: '/b.zip', options: {} }],
    ['copyTextToClipboard', () => shell.copyTextToClipboard('hi'), SHELL_COMMANDS.copyTextToClipboard, { text: 'hi' }],
    ['openExternalUrl', () => shell.openExternalUrl('https://x.test'), SHELL_COMMANDS.openExternalUrl, { path: 'https://x.test' }],
    ['closeWindow', () => shell.closeWindow(), SHELL_COMMANDS.closeWindow, { label: 'main' }],
    ['destroyWindow', () => shell.destroyWindow(), SHELL_COMMANDS.destroyWindow, { label: 'main' }],
    ['writeProtectedKeys', () => shell.writeProtectedKeys('{"a":1}'), SHELL_COMMANDS.writeProtectedKeys, { text: '{"a":1}' }],
  ])('%s sends its operation and arguments', async (_name, run, command, payload) => {
    const { calls } = installBridge((c) => (c.startsWith('fs|read') ? [104, 105] : null));
    await run();
    expect(calls).toEqual([{ command, payload, options: undefined }]);
  });

  it('writes text as UTF-8 bytes with the path and options in headers', async () => {
    const { calls } = installBridge();
    await shell.writeTextFileAt('/dir/ä b.tolva', 'Grüße', { append: false });
    expect(calls[0].command).toBe(SHELL_COMMANDS.writeTextFileAt);
    expect(Array.from(calls[0].payload as Uint8Array)).toEqual(Array.from(new TextEncoder().encode('Grüße')));
    expect(calls[0].options).toEqual({ headers: { path: '%2Fdir%2F%C3%A4%20b.tolva', options: '{"append":false}' } });
  });

  it('decodes a read file as UTF-8 from any byte form the bridge gives', async () => {
    const bytes = new TextEncoder().encode('Grüße');
    for (const answer of [bytes, bytes.buffer, Array.from(bytes)]) {
      installBridge(() => answer);
      expect(await shell.readTextFileAt('/p')).toBe('Grüße');
    }
  });

  it.each([
    ['a cancelled dialog', null, null],
    ['a picked path', '/home/w/book.tolva', '/home/w/book.tolva'],
    ['a list with one path', ['/x.tolva'], '/x.tolva'],
  ])('pickOpenPath gives %s as %j', async (_label, answer, expected) => {
    installBridge(() => answer);
    expect(await shell.pickOpenPath()).toBe(expected);
  });

  it.each([
    ['a dialog answer that is a number', () => shell.pickSavePath(), 5],
    ['a key store answer that is not text', () => shell.readProtectedKeys(), { a: 1 }],
    ['an update without a handle', () => shell.checkForUpdate(), { version: '2.0.0' }],
    ['file bytes that are text', () => shell.readBinaryFileAt('/p'), 'abc'],
    ['a Google sign-in without an ID token', () => shell.signInWithGoogleInSystemBrowser(), { accessToken: 'at' }],
    ['a Google sign-in with an empty ID token', () => shell.signInWithGoogleInSystemBrowser(), { idToken: '' }],
  ])('rejects %s', async (_label, run, answer) => {
    installBridge(() => answer);
    await expect(run()).rejects.toThrow();
  });

  it.each([
    ['the ID token', { idToken: 'h.c.' }, 'h.c.'],
    ['null for a sign-in a newer one replaced', null, null],
  ])('Google sign-in in the system browser gives %s', async (_label, answer, expected) => {
    const { calls } = installBridge(() => answer);
    expect(await shell.signInWithGoogleInSystemBrowser()).toBe(expected);
    expect(calls.map((c) => c.command)).toEqual([SHELL_COMMANDS.googleSignIn]);
  });

  it('passes a refusal of the shell on to the caller', async () => {
    installBridge();
    vi.mocked(window.shellBridge!.invokeShell).mockRejectedValueOnce('forbidden path: /etc/passwd');
    await expect(shell.readTextFileAt('/etc/passwd')).rejects.toBe('forbidden path: /etc/passwd');
  });

  it('hands update progress to the callback and releases the channel afterwards', async () => {
    const { calls, callbacks } = installBridge();
    const seen: unknown[] = [];
    vi.mocked(window.shellBridge!.invokeShell).mockImplementationOnce(async (command, payload) => {
      calls.push({ command, payload, options: undefined });
      const channel = (payload as { onEvent: number }).onEvent;
      callbacks.get(channel)!({ event: 'Started', data: { contentLength: 10 } });
      callbacks.get(channel)!({ event: 'Finished' });
      return null;
    });
    await shell.downloadAndInstallUpdate({ available: true, currentVersion: '1.0.0', version: '1.1.0', rid: 7 }, (p) => seen.push(p.event));
    expect(calls[0]).toMatchObject({ command: SHELL_COMMANDS.downloadAndInstallUpdate, payload: { rid: 7 } });
    expect(seen).toEqual(['Started', 'Finished']);
    expect(callbacks.size).toBe(0);
  });

  it('runs the close callback on each close request until stopped', async () => {
    const { calls, callbacks } = installBridge((c) => (c === SHELL_COMMANDS.listenEvent ? 42 : null));
    const onClose = vi.fn();
    const stop = await shell.onWindowCloseRequested(onClose);
    const handler = (calls[0].payload as { handler: number }).handler;
    expect(calls[0].payload).toMatchObject({ event: 'close-requested', target: { kind: 'Window', label: 'main' } });
    callbacks.get(handler)!({});
    callbacks.get(handler)!({});
    expect(onClose).toHaveBeenCalledTimes(2);
    await stop();
    expect(callbacks.has(handler)).toBe(false);
    expect(calls[1]).toMatchObject({ command: SHELL_COMMANDS.unlistenEvent, payload: { eventId: 42 } });
  });
});

describe('in a plain browser', () => {
  beforeEach(() => {
    delete window.shellBridge;
  });

  it('is not the desktop application', () => {
    expect(shell.runsInDesktopApp()).toBe(false);
  });

  it('copies with the clipboard API and opens links in a new tab', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await shell.copyTextToClipboard('text');
    await shell.openExternalUrl('https://x.test');
    expect(writeText).toHaveBeenCalledWith('text');
    expect(open).toHaveBeenCalledWith('https://x.test', '_blank', 'noopener');
  });

  it('has no version and no update, and refuses file and key store operations', async () => {
    expect(await shell.getAppVersion()).toBeNull();
    expect(await shell.checkForUpdate()).toBeNull();
    await expect(shell.readTextFileAt('/p')).rejects.toBeInstanceOf(shell.DesktopOnlyError);
    await expect(shell.readProtectedKeys()).rejects.toBeInstanceOf(shell.DesktopOnlyError);
    await expect(shell.signInWithGoogleInSystemBrowser()).rejects.toBeInstanceOf(shell.DesktopOnlyError);
  });

  it('offers content as a download with the given name', () => {
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => 'blob:1');
    URL.revokeObjectURL = vi.fn();
    shell.downloadBlob('{}', 'Book.json', 'application/json');
    expect(clicked).toEqual(['Book.json']);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:1');
    expect(document.querySelector('a')).toBeNull();
  });
});

describe('shellFetch', () => {
  const b64 = (bytes: number[] | string) =>
    btoa(typeof bytes === 'string' ? bytes : String.fromCharCode(...bytes));

  // A bridge whose http|fetch plays the given messages on the call's channel, then answers.
  function playing(messages: unknown[], outcome: { error?: string } = {}) {
    const world = installBridge();
    const bridge = window.shellBridge!;
    const plain = bridge.invokeShell;
    bridge.invokeShell = vi.fn(async (command: string, payload?: unknown, options?: unknown) => {
      if (command !== SHELL_COMMANDS.httpFetch) return plain(command, payload, options as shell.InvokeOptions | undefined);
      world.calls.push({ command, payload, options });
      const channel = (payload as { onEvent: number }).onEvent;
      for (const m of messages) {
        await Promise.resolve();
        world.callbacks.get(channel)?.(m);
      }
      if (outcome.error) throw outcome.error;
      return null;
    });
    return world;
  }

  it('sends the request and streams the answer byte for byte, a character split across pieces included', async () => {
    const text = 'Grüße aus Köln';
    const bytes = Array.from(new TextEncoder().encode(text));
    const { calls } = playing([
      { event: 'head', status: 200, statusText: 'OK', headers: [['content-type', 'application/x-ndjson']] },
      { event: 'chunk', data: b64(bytes.slice(0, 3)) },
      { event: 'chunk', data: b64(bytes.slice(3)) },
    ]);
    const response = await shell.shellFetch('http://127.0.0.1:11434/api/chat', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer local' },
      body: '{"model":"m"}',
    });
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe('application/x-ndjson');
    expect(await response.text()).toBe(text);
    const sent = calls[0].payload as { url: string; method: string; headers: [string, string][]; bodyBase64: string };
    expect(sent.url).toBe('http://127.0.0.1:11434/api/chat');
    expect(sent.method).toBe('POST');
    expect(sent.headers).toEqual(expect.arrayContaining([['content-type', 'application/json'], ['authorization', 'Bearer local']]));
    expect(atob(sent.bodyBase64)).toBe('{"model":"m"}');
  });

  it.each([
    { name: 'an answer without a body', messages: [{ event: 'head', status: 204, statusText: 'No Content', headers: [] }], status: 204, text: '' },
    { name: 'a refusal of the server', messages: [{ event: 'head', status: 403, statusText: 'Forbidden', headers: [] }, { event: 'chunk', data: b64('no') }], status: 403, text: 'no' },
  ])('passes on $name as the server gave it', async ({ messages, status, text }) => {
    playing(messages);
    const response = await shell.shellFetch('http://localhost:1234/v1/models');
    expect(response.status).toBe(status);
    expect(await response.text()).toBe(text);
  });

  it('rejects with the shell\'s error when no answer came, and breaks the body when it came part-way', async () => {
    playing([], { error: 'cannot reach http://127.0.0.1:9/: Connection refused' });
    await expect(shell.shellFetch('http://127.0.0.1:9/')).rejects.toThrow('Connection refused');

    playing([{ event: 'head', status: 200, statusText: 'OK', headers: [] }, { event: 'chunk', data: b64('part') }], { error: 'connection reset' });
    const response = await shell.shellFetch('http://127.0.0.1:11434/api/generate', { method: 'POST', body: '{}' });
    await expect(response.text()).rejects.toThrow('connection reset');
  });

  it('cancels the shell\'s request when the signal aborts', async () => {
    const world = installBridge();
    const bridge = window.shellBridge!;
    const plain = bridge.invokeShell;
    bridge.invokeShell = vi.fn((command: string, payload?: unknown, options?: unknown) => {
      world.calls.push({ command, payload, options });
      if (command === SHELL_COMMANDS.httpFetch) return new Promise(() => {});
      return plain(command, payload, options as shell.InvokeOptions | undefined);
    });
    const controller = new AbortController();
    const pending = shell.shellFetch('http://127.0.0.1:11434/api/chat', { method: 'POST', body: '{}', signal: controller.signal });
    await vi.waitFor(() => expect(world.calls.map((c) => c.command)).toContain(SHELL_COMMANDS.httpFetch));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    const channel = (world.calls[0].payload as { onEvent: number }).onEvent;
    expect(world.calls.find((c) => c.command === SHELL_COMMANDS.httpFetchCancel)?.payload).toEqual({ onEvent: channel });
  });
});
