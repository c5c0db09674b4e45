// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'shell_bridge.js'), 'utf8');
const install = new Function('win', 'config', `${source}\nreturn installShellBridge(win, config);`) as (
  win: unknown,
  config: unknown,
) => Bridge;

interface Bridge {
  invokeShell(op: string, payload?: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
  registerCallback(fn: (m: unknown) => void): number;
  unregisterCallback(id: number): void;
  labels: { window: string; webview: string };
  pageRestarted: boolean;
  onWindowCloseRequested(handler: (e: { preventDefault(): void }) => unknown): Promise<() => Promise<void>>;
  __deliver(id: number, seq: number, message: unknown): void;
}

interface Sent {
  url: string;
  init: { method: string; headers: Record<string, string>; body: unknown };
}

const IPC = 'tolvane-ipc://localhost/';

function jsonAnswer(value: unknown, headers: Record<string, string> = {}) {
  return new Response(JSON.stringify(value), { status: 200, headers: { 'Content-Type': 'application/json', ...headers } });
}

let doc: Document;
let sent: Sent[];
let answers: Array<(s: Sent) => Response | Promise<Response>>;
let win: Record<string, unknown>;
let bridge: Bridge;

function setUp(readyState: 'loading' | 'complete' = 'complete', bodyPieceBytes?: number) {
  doc = document.implementation.createHTMLDocument('page');
  Object.defineProperty(doc, 'readyState', { value: readyState, configurable: true });
  sent = [];
  answers = [];
  const fetch = vi.fn(async (url: string, init: Sent['init']) => {
    const call = { url, init };
    sent.push(call);
    const next = answers.shift();
    return next ? next(call) : jsonAnswer(null);
  });
  win = { document: doc, fetch, ArrayBuffer, Uint8Array, console: { error: vi.fn() } };
  bridge = install(win, { windowLabel: 'main', webviewLabel: 'main', ipcBase: IPC, bodyPieceBytes });
}

const ops = () => sent.map((s) => decodeURIComponent(s.url.slice(IPC.length)));
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => setUp());

describe('invokeShell', () => {
  it('posts JSON arguments to the operation and resolves with the parsed answer', async () => {
    answers.push(() => jsonAnswer({ version: '1.0.0' }));
    await expect(bridge.invokeShell('app|version', { a: 1 })).resolves.toEqual({ version: '1.0.0' });
    expect(sent[0].url).toBe(IPC + 'app%7Cversion');
    expect(sent[0].init.method).toBe('POST');
    expect(sent[0].init.headers['Content-Type']).toBe('application/json');
    expect(JSON.parse(sent[0].init.body as string)).toEqual({ a: 1 });
  });

  it('sends raw bytes with the request headers of the options', async () => {
    const bytes = new TextEncoder().encode('héllo');
    await bridge.invokeShell('fs|write_text_file', bytes, { headers: { path: '%2Ftmp%2Fa', options: '{}' } });
    expect(sent[0].init.body).toBe(bytes);
    expect(sent[0].init.headers).toEqual({ path: '%2Ftmp%2Fa', options: '{}', 'Content-Type': 'application/octet-stream' });
  });

  it('resolves byte answers as bytes and an empty answer as null', async () => {
    answers.push(() => new Response(new Uint8Array([1, 2, 255]), { headers: { 'Content-Type': 'application/octet-stream' } }));
    answers.push(() => new Response('', { headers: { 'Content-Type': 'application/json' } }));
    const bytes = await bridge.invokeShell('fs|read_file', { path: '/x' });
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(bytes as Uint8Array)).toEqual([1, 2, 255]);
    await expect(bridge.invokeShell('event|unlisten', {})).resolves.toBeNull();
  });

  it('rejects with the error text of a refused call', async () => {
    answers.push(() => new Response('forbidden path: /etc/hostname', { status: 400 }));
    await expect(bridge.invokeShell('fs|read_text_file', { path: '/etc/hostname' })).rejects.toBe(
      'forbidden path: /etc/hostname',
    );
  });

  it('rejects when the shell cannot be reached and without an operation name', async () => {
    answers.push(() => Promise.reject(new TypeError('Load failed')));
    await expect(bridge.invokeShell('app|version')).rejects.toMatch(/could not be reached: Load failed/);
    await expect(bridge.invokeShell('')).rejects.toMatch(/operation name/);
  });
});

describe('large bodies', () => {
  const PIECE = 4;
  beforeEach(() => setUp('complete', PIECE));
  const bytesOf = (body: unknown) => Array.from(body as Uint8Array);

  it.each([
    ['bytes', () => Uint8Array.from([1, 2, 3, 4, 5, 6, 7, 8, 9, 10])],
    ['a buffer', () => Uint8Array.from([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]).buffer],
    ['a view into a larger buffer', () => Uint8Array.from([0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0]).subarray(2, 12)],
  ])('go over in pieces, then the call names them and carries no body (%s)', async (_kind, make) => {
    await bridge.invokeShell('fs|write_file', make(), { headers: { path: '%2Ftmp%2Fa', options: '{}' } });
    expect(ops()).toEqual(['__body_piece', '__body_piece', '__body_piece', 'fs|write_file']);
    const pieces = sent.slice(0, 3);
    expect(pieces.map((p) => bytesOf(p.init.body))).toEqual([[1, 2, 3, 4], [5, 6, 7, 8], [9, 10]]);
    expect(pieces.map((p) => p.init.headers)).toEqual(
      [0, 4, 8].map((offset) => ({
        'Content-Type': 'application/octet-stream',
        'Tolvane-Body': '1',
        'Tolvane-Body-Offset': String(offset),
        'Tolvane-Body-Size': '10',
      })),
    );
    expect(sent[3].init.headers).toEqual({
      path: '%2Ftmp%2Fa',
      options: '{}',
      'Content-Type': 'application/octet-stream',
      'Tolvane-Body': '1',
    });
    expect(bytesOf(sent[3].init.body)).toEqual([]);
  });

  it('up to the piece size go whole, each large body under a name of its own', async () => {
    await bridge.invokeShell('fs|write_file', Uint8Array.from([1, 2, 3, 4]));
    expect(ops()).toEqual(['fs|write_file']);
    expect(sent[0].init.headers['Tolvane-Body']).toBeUndefined();
    sent.length = 0;
    await Promise.all([
      bridge.invokeShell('fs|write_file', new Uint8Array(5)),
      bridge.invokeShell('fs|write_file', new Uint8Array(5)),
    ]);
    const names = new Set(sent.map((s) => s.init.headers['Tolvane-Body']));
    expect(names.size).toBe(2);
  });

  it('let another call pass between their pieces', async () => {
    let pieceDone: () => void = () => {};
    answers.push(() => new Promise<Response>((resolve) => (pieceDone = () => resolve(jsonAnswer(null)))));
    const write = bridge.invokeShell('fs|write_file', new Uint8Array(12));
    await flush();
    expect(ops()).toEqual(['__body_piece']);
    // asked while the first piece is still on its way
    const version = bridge.invokeShell('app|version', {});
    await flush();
    pieceDone();
    await Promise.all([write, version]);
    expect(ops()).toEqual(['__body_piece', 'app|version', '__body_piece', '__body_piece', 'fs|write_file']);
  });

  it('of several calls at once go one piece at a time, taking turns', async () => {
    let inTransit = 0;
    let most = 0;
    const answerLater = async () => {
      inTransit += 1;
      most = Math.max(most, inTransit);
      await flush();
      inTransit -= 1;
      return jsonAnswer(null);
    };
    for (let i = 0; i < 6; i++) answers.push(answerLater);
    await Promise.all([
      bridge.invokeShell('fs|write_file', new Uint8Array(12)),
      bridge.invokeShell('fs|write_file', new Uint8Array(12)),
    ]);
    expect(most).toBe(1);
    const pieces = sent.filter((s) => s.url.endsWith('__body_piece')).map((s) => s.init.headers['Tolvane-Body']);
    expect(pieces).toEqual(['1', '2', '1', '2', '1', '2']);
  });

  it('reject with the shell\'s text when a piece is refused, and the call is not made', async () => {
    answers.push(() => jsonAnswer(null));
    answers.push(() => new Response('body 1 does not fit in memory', { status: 400 }));
    await expect(bridge.invokeShell('fs|write_file', new Uint8Array(12))).rejects.toBe('body 1 does not fit in memory');
    expect(ops()).toEqual(['__body_piece', '__body_piece']);
  });
});

describe('callbacks and channels', () => {
  it('hands messages over in the order sent, whatever order they arrive in', () => {
    const got: unknown[] = [];
    const id = bridge.registerCallback((m) => got.push(m));
    bridge.__deliver(id, 2, 'b');
    expect(got).toEqual([]);
    bridge.__deliver(id, 1, 'a');
    bridge.__deliver(id, 3, 'c');
    expect(got).toEqual(['a', 'b', 'c']);
  });

  it('gives each callback its own number and drops messages for removed ones', () => {
    const a: unknown[] = [];
    const b: unknown[] = [];
    const ida = bridge.registerCallback((m) => a.push(m));
    const idb = bridge.registerCallback((m) => b.push(m));
    expect(idb).not.toBe(ida);
    bridge.__deliver(idb, 1, 'to b');
    bridge.unregisterCallback(ida);
    bridge.__deliver(ida, 1, 'lost');
    expect(a).toEqual([]);
    expect(b).toEqual(['to b']);
  });

  it('resolves a call only after the channel messages it sent have been handed over', async () => {
    const got: string[] = [];
    const channel = bridge.registerCallback((m) => got.push(m as string));
    answers.push(() => jsonAnswer('done', { 'Tolvane-Channels': `${channel}:2` }));
    let resolved = false;
    const call = bridge.invokeShell('updater|download_and_install', { onEvent: channel }).then((v) => {
      resolved = true;
      expect(got).toEqual(['Started', 'Finished']);
      return v;
    });
    await flush();
    expect(resolved).toBe(false);
    bridge.__deliver(channel, 1, 'Started');
    await flush();
    expect(resolved).toBe(false);
    bridge.__deliver(channel, 2, 'Finished');
    await expect(call).resolves.toBe('done');
  });
});

describe('drag region', () => {
  function press(el: Element, button: number, detail: number) {
    const event = new MouseEvent('mousedown', { button, detail, bubbles: true, cancelable: true });
    el.dispatchEvent(event);
    return event;
  }

  const cases: Array<{ name: string; onChild: boolean; button: number; detail: number; op: string | null }> = [
    { name: 'single press on the marked element drags', onChild: false, button: 0, detail: 1, op: 'window|start_dragging' },
    { name: 'double press maximises', onChild: false, button: 0, detail: 2, op: 'window|toggle_maximize' },
    { name: 'triple press does nothing', onChild: false, button: 0, detail: 3, op: null },
    { name: 'middle button does nothing', onChild: false, button: 1, detail: 1, op: null },
    { name: 'right button does nothing', onChild: false, button: 2, detail: 1, op: null },
    { name: 'a child inside the marked element does not drag', onChild: true, button: 0, detail: 1, op: null },
  ];

  it.each(cases)('$name', async ({ onChild, button, detail, op }) => {
    const bar = doc.createElement('div');
    bar.setAttribute('data-tolvane-drag-region', '');
    const child = doc.createElement('span');
    bar.appendChild(child);
    doc.body.appendChild(bar);
    const later = vi.fn();
    doc.addEventListener('mousedown', later);
    const event = press(onChild ? child : bar, button, detail);
    await flush();
    expect(ops()).toEqual(op ? [op] : []);
    expect(event.defaultPrevented).toBe(op !== null);
    expect(later).toHaveBeenCalledTimes(op ? 0 : 1);
  });
});

describe('external link hook', () => {
  function click(el: Element) {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    el.dispatchEvent(event);
    return event;
  }

  const cases: Array<{ href: string; target: string | null; opened: string | null }> = [
    { href: 'https://example.com/a', target: '_blank', opened: 'https://example.com/a' },
    { href: 'http://example.com/', target: '_blank', opened: 'http://example.com/' },
    { href: 'mailto:writer@example.com', target: '_blank', opened: 'mailto:writer@example.com' },
    { href: 'tel:+4912345', target: '_blank', opened: 'tel:+4912345' },
    { href: 'ftp://example.com/file', target: '_blank', opened: null },
    { href: 'file:///etc/hostname', target: '_blank', opened: null },
    { href: 'https://example.com/', target: null, opened: null },
    { href: 'https://example.com/', target: '_self', opened: null },
  ];

  it.each(cases)('$href with target $target', async ({ href, target, opened }) => {
    const a = doc.createElement('a');
    a.href = href;
    if (target) a.target = target;
    doc.body.appendChild(a);
    const event = click(a);
    await flush();
    if (opened) {
      expect(ops()).toEqual(['shell|open']);
      expect(JSON.parse(sent[0].init.body as string)).toEqual({ path: opened });
    } else {
      expect(ops()).toEqual([]);
    }
    expect(event.defaultPrevented).toBe(opened !== null);
  });

  it('treats a click on an icon inside a link as a click on that link, and only the first anchor counts', async () => {
    const outer = doc.createElement('a');
    outer.href = 'https://outer.example/';
    outer.target = '_blank';
    const inner = doc.createElement('a');
    inner.href = 'https://inner.example/';
    const icon = doc.createElement('i');
    inner.appendChild(icon);
    outer.appendChild(inner);
    const lone = doc.createElement('a');
    lone.href = 'https://lone.example/';
    lone.target = '_blank';
    const loneIcon = doc.createElement('i');
    lone.appendChild(loneIcon);
    doc.body.append(outer, lone);
    click(icon); // first anchor is `inner`, which has no target: nothing
    click(loneIcon);
    await flush();
    expect(sent.map((s) => JSON.parse(s.init.body as string).path)).toEqual(['https://lone.example/']);
  });

  it('a click outside any link does nothing', async () => {
    const p = doc.createElement('p');
    doc.body.appendChild(p);
    expect(click(p).defaultPrevented).toBe(false);
    await flush();
    expect(sent).toEqual([]);
  });

  it('waits for the content to load when the document is still loading', async () => {
    setUp('loading');
    const a = doc.createElement('a');
    a.href = 'https://example.com/';
    a.target = '_blank';
    doc.body.appendChild(a);
    click(a);
    await flush();
    expect(sent).toEqual([]);
    doc.dispatchEvent(new Event('DOMContentLoaded'));
    click(a);
    await flush();
    expect(ops()).toEqual(['shell|open']);
  });
});

describe('close request', () => {
  async function subscribe(handler: (e: { preventDefault(): void }) => unknown) {
    answers.push(() => jsonAnswer(7));
    const unlisten = await bridge.onWindowCloseRequested(handler);
    const listen = JSON.parse(sent[0].init.body as string);
    return { unlisten, listen };
  }

  it('subscribes for the main window and destroys it after a handler that does not cancel', async () => {
    const handler = vi.fn();
    const { listen } = await subscribe(handler);
    expect(ops()).toEqual(['event|listen']);
    expect(listen).toMatchObject({ event: 'close-requested', target: { label: 'main' } });
    bridge.__deliver(listen.handler, 1, { event: 'close-requested', id: 7, payload: null });
    await flush();
    await flush();
    expect(handler).toHaveBeenCalledTimes(1);
    expect(ops()).toEqual(['event|listen', 'window|destroy']);
    expect(JSON.parse(sent[1].init.body as string)).toEqual({ label: 'main' });
  });

  it('keeps the window when the handler cancels, also after an awaited handler', async () => {
    const { listen } = await subscribe(async (e) => {
      await flush();
      e.preventDefault();
    });
    bridge.__deliver(listen.handler, 1, { event: 'close-requested' });
    await flush();
    await flush();
    await flush();
    expect(ops()).toEqual(['event|listen']);
  });

  it('stops listening through the returned function', async () => {
    const { unlisten, listen } = await subscribe(vi.fn());
    await unlisten();
    expect(ops()).toEqual(['event|listen', 'event|unlisten']);
    expect(JSON.parse(sent[1].init.body as string)).toEqual({ event: 'close-requested', eventId: 7 });
    bridge.__deliver(listen.handler, 1, {});
    await flush();
    expect(ops()).toEqual(['event|listen', 'event|unlisten']);
  });
});

describe('the bridge object', () => {
  it('tells the page its window and web view labels and cannot be replaced', () => {
    expect(bridge.labels).toEqual({ window: 'main', webview: 'main' });
    const w = win as { shellBridge: Bridge };
    expect(w.shellBridge).toBe(bridge);
    expect(() => {
      (w as Record<string, unknown>).shellBridge = {};
    }).toThrow();
    expect(Object.isFrozen(bridge)).toBe(true);
  });

  it('says whether the page is the one loaded again after the previous page ended', () => {
    expect(bridge.pageRestarted).toBe(false);
    const again = { document: doc, fetch: vi.fn(), ArrayBuffer, Uint8Array, console: { error: vi.fn() } };
    expect(install(again, { windowLabel: 'main', webviewLabel: 'main', ipcBase: IPC, pageRestarted: true }).pageRestarted).toBe(true);
  });
});
