// The real shell under Xvfb: start page from the asset table, the bridge, the close request.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeHome, startShell, sleep, waitFor } from './lib/shell-session.mjs';

describe('the shell window', () => {
  let shell;
  before(async () => {
    shell = await startShell();
  });
  after(async () => {
    await shell?.close();
  });

  it('loads the start page from the asset table under the fixed secure origin', async () => {
    const page = await shell.execute(`return {
      path: location.pathname, origin: location.origin, secure: window.isSecureContext,
      app: !!document.getElementById('q-app'), title: document.title,
      bridge: typeof window.shellBridge, invoke: typeof window.shellBridge?.invokeShell,
      labels: window.shellBridge?.labels, width: window.innerWidth, height: window.innerHeight };`);
    assert.equal(page.path, '/index.html');
    assert.equal(page.origin, 'tolvane://localhost');
    assert.equal(page.secure, true);
    assert.equal(page.app, true);
    assert.equal(page.title, 'Tolvane');
    assert.equal(page.bridge, 'object');
    assert.equal(page.invoke, 'function');
    assert.deepEqual(page.labels, { window: 'main', webview: 'main' });
    assert.equal(page.width, 1024);
    assert.equal(page.height, 768);
  });

  it('stays on the application when something asks the window to show a local file', async () => {
    // a file dropped from outside arrives as such a navigation
    await shell.execute("location.href = 'file:///etc/hostname'; return null;");
    await sleep(1000);
    const page = await shell.execute('return { origin: location.origin, app: !!document.getElementById("q-app") };');
    assert.deepEqual(page, { origin: 'tolvane://localhost', app: true });
  });

  it('answers getAppVersion with the configured version', async () => {
    assert.equal(await shell.executeAsync('return await shellBridge.getAppVersion();'), '1.0.0');
    assert.equal(await shell.executeAsync("return await shellBridge.invokeShell('app|version');"), '1.0.0');
  });

  it('serves "/" and "/index.html" with the same bytes, with a content security policy', async () => {
    const r = await shell.executeAsync(`
      const a = await fetch('/'); const b = await fetch('/index.html');
      const x = new Uint8Array(await a.arrayBuffer()); const y = new Uint8Array(await b.arrayBuffer());
      return { same: x.length === y.length && x.every((v, i) => v === y[i]), length: x.length,
               type: b.headers.get('Content-Type'), csp: b.headers.get('Content-Security-Policy'),
               missing: (await fetch('/no/such/file.js')).status };`);
    assert.equal(r.same, true);
    assert.ok(r.length > 0);
    assert.equal(r.type, 'text/html');
    assert.match(r.csp, /script-src 'self'[^;]* 'sha256-[A-Za-z0-9+/=]+'/);
    assert.match(r.csp, /object-src 'none'/);
    assert.match(r.csp, /base-uri 'self'/);
    assert.equal(r.missing, 404);
  });

  it('serves the scripts as JavaScript and keeps inline scripts out', async () => {
    const r = await shell.executeAsync(`
      const src = document.querySelector('script[type=module][src]').getAttribute('src');
      const res = await fetch(src);
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true;';
      document.head.appendChild(s);
      await new Promise((r) => setTimeout(r, 200));
      return { type: res.headers.get('Content-Type'), ran: window.__inlineRan === true, violations };`);
    assert.equal(r.type, 'text/javascript');
    assert.equal(r.ran, false);
    assert.ok(r.violations.some((d) => d.startsWith('script-src')), JSON.stringify(r.violations));
  });

  it('rejects unknown operations', async () => {
    const unknown = await shell.executeAsync(`
      try { await shellBridge.invokeShell('nothing|here', {}); return 'resolved'; } catch (e) { return String(e); }`);
    assert.match(unknown, /nothing\|here.*not found/);
  });

  it('opens a web pop-up that can answer the page that opened it, then closes it', async () => {
    const seen = [];
    const server = createServer((req, res) => {
      seen.push(req.url);
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!DOCTYPE html><script>window.opener.postMessage("signed in", "*"); setTimeout(() => window.close(), 100);</script>');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    try {
      const url = `http://127.0.0.1:${server.address().port}/handler`;
      // pop-ups need a user gesture, so a real click opens it
      await shell.execute(`
        window.__popup = new Promise((resolve) => {
          window.addEventListener('message', (e) => resolve(e.data), { once: true });
        });
        const b = document.createElement('button');
        b.id = 'popup-probe';
        b.textContent = 'sign in';
        b.style = 'position:fixed;top:10px;left:10px;z-index:99999';
        b.onclick = () => { window.__popupWindow = window.open(arguments[0], 'signin', 'width=400,height=500'); };
        document.body.appendChild(b);
        return true;`, [url]);
      const el = await shell.command('POST', '/element', { using: 'css selector', value: '#popup-probe' });
      await shell.command('POST', `/element/${Object.values(el)[0]}/click`, {});
      const r = await shell.executeAsync(`
        if (!window.__popupWindow) return { opened: false };
        const message = await window.__popup;
        await new Promise((r) => setTimeout(r, 1000));
        return { opened: true, message, closed: window.__popupWindow.closed };`);
      assert.deepEqual(r, { opened: true, message: 'signed in', closed: true });
      assert.deepEqual(seen, ['/handler']);
    } finally {
      server.close();
    }
  });

  it('gives a page of another origin no operation, even when it calls the bridge transport itself', async () => {
    const server = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(`<!DOCTYPE html><script>
        fetch('tolvane-ipc://localhost/app%7Cversion', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
          .then(async (r) => parent.postMessage({ status: r.status, text: await r.text() }, '*'),
                (e) => parent.postMessage({ failed: String(e) }, '*'));
      </script>`);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    try {
      const url = `http://127.0.0.1:${server.address().port}/elsewhere`;
      const r = await shell.executeAsync(`
        const answer = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data), { once: true }));
        const frame = document.createElement('iframe');
        frame.src = arguments[0];
        document.body.appendChild(frame);
        const value = await answer;
        frame.remove();
        return value;`, [url]);
      assert.equal(r.failed, undefined, JSON.stringify(r));
      assert.equal(r.status, 400);
      assert.match(r.text, /app\|version not allowed/);
      assert.equal(await shell.execute('return location.origin;'), 'tolvane://localhost');
    } finally {
      server.close();
    }
  });
});

// Outside pages never replace the application: the system browser (here a recording handler for
// http addresses) gets them, and the page with the writer's work stays.
describe('navigation of the main view', () => {
  const home = makeHome();
  const opened = join(home, 'opened-urls.txt');
  let shell;
  let server;
  let base;
  const seen = [];

  before(async () => {
    const apps = join(home, '.local/share/applications');
    mkdirSync(apps, { recursive: true });
    mkdirSync(join(home, '.config'), { recursive: true });
    const recorder = join(home, 'record-url.sh');
    writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    chmodSync(recorder, 0o755);
    writeFileSync(
      join(apps, 'record-url.desktop'),
      `[Desktop Entry]\nType=Application\nName=Record URL\nExec=${recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    );
    writeFileSync(
      join(home, '.config/mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/http=record-url.desktop\nx-scheme-handler/https=record-url.desktop\n',
    );
    server = createServer((req, res) => {
      seen.push(req.url);
      res.writeHead(200, { 'Content-Type': 'text/html' });
      if (req.url === '/popup') {
        res.end(`<!DOCTYPE html><script>window.opener.location = '${base}/taken-by-popup'; setTimeout(() => window.close(), 300);</script>`);
      } else if (req.url === '/blanking-popup') {
        res.end(`<!DOCTYPE html><script>window.opener.postMessage('blanking', '*'); window.opener.location = 'about:blank'; setTimeout(() => window.close(), 300);</script>`);
      } else {
        res.end('<!DOCTYPE html><title>elsewhere</title><p>elsewhere</p>');
      }
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    base = `http://127.0.0.1:${server.address().port}`;
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
    server?.close();
  });

  const openedUrls = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);

  // A mark in the page's memory: it survives only while the same document stays.
  async function markPage() {
    await shell.execute('window.__writerWork = "unsaved words"; return true;');
  }
  async function assertStillTheApplication() {
    const page = await shell.execute('return { origin: location.origin, work: window.__writerWork ?? null };');
    assert.deepEqual(page, { origin: 'tolvane://localhost', work: 'unsaved words' });
  }

  // A link as a news item shows one (no target, an outside address), clicked for real.
  async function clickNewsLink(id, href, top) {
    await shell.execute(`
      const a = document.createElement('a');
      a.id = arguments[1];
      a.href = arguments[0];
      a.textContent = 'read more';
      a.style = 'position:fixed;left:10px;z-index:99999;background:white;top:' + arguments[2] + 'px';
      document.body.appendChild(a);
      return true;`, [href, id, top]);
    const el = await shell.command('POST', '/element', { using: 'css selector', value: `#${id}` });
    await shell.command('POST', `/element/${Object.values(el)[0]}/click`, {});
  }

  it('opens a plain link of the page in the system browser and keeps the application', async () => {
    await markPage();
    await clickNewsLink('news-link', `${base}/article`, 10);
    await waitFor('the system browser to get the link', () => openedUrls().includes(`${base}/article`));
    await assertStillTheApplication();
  });

  it('keeps the application when a news link leads to a host that does not resolve, and opens it outside', async () => {
    await markPage();
    const unresolvable = 'http://news.tolvane-no-such-host.invalid/article';
    await clickNewsLink('unresolvable-news-link', unresolvable, 70);
    await waitFor('the system browser to get the link', () => openedUrls().includes(unresolvable));
    // a failed lookup answers late: the page must still be the application after it
    await sleep(2000);
    await assertStillTheApplication();
  });

  // A pop-up opened by a real click, which may do anything to its opener. Each in a window of its
  // own name: the last one may still be open, and a shared name would load the next into it, where
  // the last one's closing timer then shuts it before its script runs.
  async function openPopup(id, url) {
    await shell.execute(`
      document.getElementById(arguments[1])?.remove();
      const b = document.createElement('button');
      b.id = arguments[1];
      b.textContent = 'open';
      b.style = 'position:fixed;top:40px;left:10px;z-index:99999';
      b.onclick = () => { window.open(arguments[0], arguments[1], 'width=300,height=300'); };
      document.body.appendChild(b);
      return true;`, [url, id]);
    const el = await shell.command('POST', '/element', { using: 'css selector', value: `#${id}` });
    await shell.command('POST', `/element/${Object.values(el)[0]}/click`, {});
  }

  it('keeps the application when a pop-up sets opener.location, and opens that address outside', async () => {
    await markPage();
    await openPopup('popup-opener', `${base}/popup`);
    await waitFor('the system browser to get the address', () => openedUrls().includes(`${base}/taken-by-popup`));
    await assertStillTheApplication();
  });

  it('keeps the application when a pop-up sets opener.location to about:blank', async () => {
    await markPage();
    await shell.execute(`window.__blanking = new Promise((resolve) =>
      window.addEventListener('message', (e) => e.data === 'blanking' && resolve(true)));
      return true;`);
    await openPopup('blanking-popup-opener', `${base}/blanking-popup`);
    await shell.executeAsync('return await window.__blanking;');
    await sleep(1000);
    await assertStillTheApplication();
  });

  it('keeps the application when the page itself sets location to about:blank', async () => {
    await markPage();
    await shell.execute("location.href = 'about:blank'; return true;");
    await sleep(1000);
    await assertStillTheApplication();
  });

  it('keeps the application when the page itself sets location to an outside address', async () => {
    await markPage();
    await shell.execute('location.href = arguments[0]; return true;', [`${base}/scripted`]);
    await waitFor('the system browser to get the address', () => openedUrls().includes(`${base}/scripted`));
    await assertStillTheApplication();
  });
});

describe('the close request', () => {
  it('closes the window at once when the page has no subscription', async () => {
    const shell = await startShell();
    try {
      assert.equal(shell.shellRunning(), true);
      await shell.executeBeforeExit('setTimeout(() => shellBridge.closeWindow(), 200); return true;');
      await shell.waitForExit();
    } finally {
      await shell.close();
    }
  });

  it('with a subscription, tells the page and closes only when the handler does not cancel', async () => {
    const shell = await startShell();
    try {
      await shell.executeAsync(`
        window.__closeRequests = 0;
        window.__cancelClose = true;
        await shellBridge.onWindowCloseRequested((event) => {
          window.__closeRequests += 1;
          if (window.__cancelClose) event.preventDefault();
        });`);
      await shell.execute('shellBridge.closeWindow(); return true;');
      await sleep(1000);
      assert.equal(await shell.execute('return window.__closeRequests;'), 1);
      assert.equal(shell.shellRunning(), true);

      await shell.executeBeforeExit('window.__cancelClose = false; setTimeout(() => shellBridge.closeWindow(), 200); return true;');
      await shell.waitForExit();
    } finally {
      await shell.close();
    }
  });

  it('destroyWindow closes without asking the page', async () => {
    const shell = await startShell();
    try {
      await shell.executeAsync(`
        window.__closeRequests = 0;
        // a handler that always cancels: only a close without a request can end the window
        await shellBridge.onWindowCloseRequested((event) => { window.__closeRequests += 1; event.preventDefault(); });`);
      await shell.executeBeforeExit('setTimeout(() => shellBridge.destroyWindow(), 200); return true;');
      await shell.waitForExit();
    } finally {
      await shell.close();
    }
  });
});

describe('the web view profile', () => {
  it('keeps local storage in its own folder under the identifier and across a restart', async () => {
    const home = makeHome();
    const first = await startShell({ home });
    try {
      await first.execute("localStorage.setItem('tolvane-probe', 'kept'); return true;");
      // window operations of the title bar answer without error
      assert.equal(await first.executeAsync('return await shellBridge.toggleWindowMaximize();'), null);
      assert.equal(await first.executeAsync('return await shellBridge.startWindowDrag();'), null);
      await sleep(1500);
      await first.executeBeforeExit('setTimeout(() => shellBridge.destroyWindow(), 200); return true;');
      await first.waitForExit();
    } finally {
      await first.close();
    }
    const profile = join(home, '.local/share/com.tolvane.desktop/webview');
    assert.ok(existsSync(profile), `no profile at ${profile}`);
    assert.ok(readdirSync(profile).length > 0);

    const second = await startShell({ home });
    try {
      assert.equal(await second.execute("return localStorage.getItem('tolvane-probe');"), 'kept');
    } finally {
      await second.close();
    }
  });
});
