// Placed by the shell into every page before the page's own scripts. The shell wraps this file in a
// function and calls installShellBridge(window, config); tests call it with a fake window.
/* exported installShellBridge */

// eslint-disable-next-line no-unused-vars
function installShellBridge(win, config) {
  'use strict';

  const DRAG_REGION_ATTRIBUTE = 'data-tolvane-drag-region';
  const EXTERNAL_SCHEMES = ['http://', 'https://', 'mailto:', 'tel:'];
  const CLOSE_REQUESTED = 'close-requested';
  const ipcBase = config.ipcBase;
  // A body larger than this goes over in pieces of this size, each a request of its own, so that
  // other calls pass between them instead of waiting for one long transfer (piece_transport.hpp).
  const PIECE_BYTES = config.bodyPieceBytes || 1024 * 1024;
  const BODY_PIECE_PATH = '__body_piece';
  let nextBodyId = 1;
  // one piece in transit at a time, whichever body it belongs to: a call never waits behind more
  let pieceLane = Promise.resolve();
  const labels = Object.freeze({ window: config.windowLabel, webview: config.webviewLabel });

  // Callbacks by id. Messages carry a sequence number per callback and are handed over strictly in
  // that order, whatever order the transport brings them in.
  const callbacks = new Map();
  let nextCallbackId = 1;

  function callbackState(id) {
    let state = callbacks.get(id);
    if (!state) {
      state = { fn: null, delivered: 0, pending: new Map(), waiters: [] };
      callbacks.set(id, state);
    }
    return state;
  }

  function registerCallback(fn, once) {
    const id = nextCallbackId++;
    const state = callbackState(id);
    state.fn = (message) => {
      if (once) unregisterCallback(id);
      fn(message);
    };
    return id;
  }

  function unregisterCallback(id) {
    const state = callbacks.get(id);
    if (!state) return;
    state.fn = null;
    // anyone waiting for messages of a dropped callback is released
    for (const w of state.waiters) w.resolve();
    callbacks.delete(id);
  }

  function deliver(id, seq, message) {
    const state = callbacks.get(id);
    if (!state || !state.fn) return;
    state.pending.set(seq, message);
    while (state.pending.has(state.delivered + 1)) {
      const next = state.pending.get(state.delivered + 1);
      state.pending.delete(state.delivered + 1);
      state.delivered += 1;
      try {
        if (state.fn) state.fn(next);
      } catch (error) {
        win.console && win.console.error('[shellBridge] callback failed', error);
      }
    }
    state.waiters = state.waiters.filter((w) => {
      if (state.delivered >= w.seq) {
        w.resolve();
        return false;
      }
      return true;
    });
  }

  // Resolves once the callback has received every message up to seq.
  function waitFor(id, seq) {
    const state = callbacks.get(id);
    if (!state || !state.fn || state.delivered >= seq) return Promise.resolve();
    return new Promise((resolve) => state.waiters.push({ seq, resolve }));
  }

  function parseMarks(header) {
    if (!header) return [];
    return header
      .split(',')
      .map((pair) => pair.split(':').map(Number))
      .filter(([id, seq]) => Number.isInteger(id) && Number.isInteger(seq));
  }

  function isBytes(value) {
    return value instanceof win.ArrayBuffer || win.ArrayBuffer.isView(value);
  }

  async function post(path, headers, body) {
    try {
      return await win.fetch(ipcBase + path, { method: 'POST', headers, body });
    } catch (error) {
      throw 'the shell could not be reached: ' + String(error && error.message ? error.message : error);
    }
  }

  function byteView(value) {
    return value instanceof win.ArrayBuffer
      ? new win.Uint8Array(value)
      : new win.Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }

  function inPieceLane(send) {
    const sent = pieceLane.then(send);
    pieceLane = sent.catch(() => undefined);
    return sent;
  }

  // Sends a large body piece by piece, in order; the name the call then gives it.
  async function sendInPieces(bytes) {
    const id = String(nextBodyId++);
    const size = String(bytes.byteLength);
    for (let offset = 0; offset < bytes.byteLength; offset += PIECE_BYTES) {
      const piece = bytes.subarray(offset, Math.min(offset + PIECE_BYTES, bytes.byteLength));
      const response = await inPieceLane(() =>
        post(
          BODY_PIECE_PATH,
          {
            'Content-Type': 'application/octet-stream',
            'Tolvane-Body': id,
            'Tolvane-Body-Offset': String(offset),
            'Tolvane-Body-Size': size,
          },
          piece,
        ),
      );
      if (!response.ok) throw await response.text();
    }
    return id;
  }

  // One call into the shell: JSON arguments, or raw bytes with request headers.
  async function invokeShell(operation, payload, options) {
    if (typeof operation !== 'string' || operation === '') {
      throw 'invokeShell needs an operation name';
    }
    const headers = {};
    let body;
    if (isBytes(payload)) {
      const given = (options && options.headers) || {};
      for (const name of Object.keys(given)) headers[name] = String(given[name]);
      headers['Content-Type'] = 'application/octet-stream';
      body = payload;
      if (payload.byteLength > PIECE_BYTES) {
        headers['Tolvane-Body'] = await sendInPieces(byteView(payload));
        body = new win.Uint8Array(0);
      }
    } else {
      headers['Content-Type'] = 'application/json';
      body = JSON.stringify(payload === undefined ? {} : payload);
    }
    const response = await post(encodeURIComponent(operation), headers, body);
    await Promise.all(parseMarks(response.headers.get('Tolvane-Channels')).map(([id, seq]) => waitFor(id, seq)));
    if (!response.ok) {
      throw await response.text();
    }
    const type = response.headers.get('Content-Type') || '';
    if (type.startsWith('application/octet-stream')) {
      return new win.Uint8Array(await response.arrayBuffer());
    }
    const text = await response.text();
    return text === '' ? null : JSON.parse(text);
  }

  // The close request: the page's handler runs first; unless it cancels, the window is destroyed.
  async function onWindowCloseRequested(handler) {
    const id = registerCallback(async () => {
      let cancelled = false;
      const event = {
        preventDefault() {
          cancelled = true;
        },
        isPreventDefault() {
          return cancelled;
        },
      };
      try {
        await handler(event);
      } catch (error) {
        win.console && win.console.error('[shellBridge] close handler failed', error);
      }
      if (!cancelled) await destroyWindow();
    });
    let eventId;
    try {
      eventId = await invokeShell('event|listen', {
        event: CLOSE_REQUESTED,
        target: { kind: 'Window', label: labels.window },
        handler: id,
      });
    } catch (error) {
      unregisterCallback(id);
      throw error;
    }
    return async () => {
      unregisterCallback(id);
      await invokeShell('event|unlisten', { event: CLOSE_REQUESTED, eventId });
    };
  }

  function closeWindow() {
    return invokeShell('window|close', { label: labels.window });
  }

  function destroyWindow() {
    return invokeShell('window|destroy', { label: labels.window });
  }

  function startWindowDrag() {
    return invokeShell('window|start_dragging', { label: labels.window });
  }

  function toggleWindowMaximize() {
    return invokeShell('window|toggle_maximize', { label: labels.window });
  }

  function getAppVersion() {
    return invokeShell('app|version', {});
  }

  function openExternalUrl(url) {
    return invokeShell('shell|open', { path: url });
  }

  function report(promise) {
    promise.catch((error) => win.console && win.console.error('[shellBridge]', error));
  }

  // Drag region: only a press on the marked element itself, with the primary button; one click
  // drags the window, two toggle maximise.
  function dragRegionHandler(event) {
    const target = event.target;
    if (!target || typeof target.hasAttribute !== 'function' || !target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return;
    if (event.button !== 0) return;
    if (event.detail !== 1 && event.detail !== 2) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    report(event.detail === 2 ? toggleWindowMaximize() : startWindowDrag());
  }

  // Links that open a new window go to the system browser.
  function externalLinkHook(event) {
    let node = event.target;
    while (node && !(node.tagName && node.tagName.toUpperCase() === 'A')) node = node.parentNode;
    if (!node) return;
    const href = node.href;
    const target = node.target;
    if (typeof href !== 'string' || href === '') return;
    if (!EXTERNAL_SCHEMES.some((scheme) => href.startsWith(scheme))) return;
    if (target !== '_blank') return;
    event.preventDefault();
    report(openExternalUrl(href));
  }

  const bridge = {
    invokeShell,
    registerCallback: (fn) => registerCallback(fn, false),
    unregisterCallback,
    labels,
    // true only in the page loaded again after the previous one's process ended
    pageRestarted: config.pageRestarted === true,
    onWindowCloseRequested,
    closeWindow,
    destroyWindow,
    startWindowDrag,
    toggleWindowMaximize,
    getAppVersion,
  };
  // the shell hands channel messages over through this
  Object.defineProperty(bridge, '__deliver', { value: deliver });
  Object.defineProperty(win, 'shellBridge', { value: Object.freeze(bridge), enumerable: true });

  const doc = win.document;
  doc.addEventListener('mousedown', dragRegionHandler, true);
  const installLinkHook = () => doc.body && doc.body.addEventListener('click', externalLinkHook);
  if (doc.readyState === 'interactive' || doc.readyState === 'complete') {
    installLinkHook();
  } else {
    doc.addEventListener('DOMContentLoaded', installLinkHook, { once: true });
  }
  return bridge;
}
