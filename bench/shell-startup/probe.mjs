// Helper of run.sh.
//   probe.mjs prepare <spa-copy>                 adds the probe script to the copy's start page
//   probe.mjs measure <shell> <spa-copy> <runs>  times both programs and reads their memory
import { spawn, execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, statSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { startDefaultStandIns } from '../../e2e/desktop/lib/face-world.mjs';
import { chromiumAppArgs, median, settledMemoryKiB, shellEnv, sleep, stop } from './processes.mjs';

const BEACON_PORT = Number(process.env.BENCH_BEACON_PORT ?? 47613);
// the stand-ins on their default ports, the addresses the release web build knows
const IDENTITY = 'http://127.0.0.1:9099';
const BACKEND = 'http://127.0.0.1:5050';
const [mode, ...args] = process.argv.slice(2);

if (mode === 'prepare') {
  const [spa] = args;
  // reports that the page's first script runs, then each start mark the application sets (the
  // first usable screen with the scripts loaded until then)
  writeFileSync(
    join(spa, 'assets', 'bench-probe.js'),
    `// each report carries the wall-clock moment it stands for (at=, in ms), since a busy page may
// send it much later
const now = () => performance.timeOrigin + performance.now();
const send = (name, query = '', at = now()) =>
  fetch('http://127.0.0.1:${BEACON_PORT}/' + name + query + (query ? '&' : '?') + 'at=' + at, { mode: 'no-cors', cache: 'no-store' }).catch(() => {});
send('ready');

// Where the page's thread spends the sign-in: layout forced by a script reading it (timed at each
// reading call, with its caller when long), the engine's own frames (from a frame's callbacks to a
// message posted in them: style, layout and paint) and the thread held (the frames' gaps), the
// rest of which is script. Timed from the hand-over to the long page shown only, so that nothing
// else the benchmark measures pays for the timing.
const forced = [];
const frames = [];
const untimed = [];
function timeCalls(proto, names, getters) {
  for (const name of names) {
    const d = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!d) continue;
    const key = getters ? 'get' : 'value';
    const inner = d[key];
    if (typeof inner !== 'function') continue;
    const original = { ...d };
    d[key] = function (...a) {
      const start = performance.now();
      try {
        return inner.apply(this, a);
      } finally {
        const ms = performance.now() - start;
        if (ms > 1) forced.push({ start, ms, what: name, by: ms > 10 ? callerOf(new Error().stack) : '' });
      }
    };
    Object.defineProperty(proto, name, d);
    untimed.push(() => Object.defineProperty(proto, name, original));
  }
}
function callerOf(stack) {
  const lines = String(stack).split('\\n').slice(2, 9).map((l) => l.trim().replace(/[a-z-]+:\\/\\/[^/]+\\/assets\\//, '').replace(/\\?[^:]*/, ''));
  return lines.join(' < ').slice(0, 400);
}
const frameChannel = new MessageChannel();
let frameStart = 0;
let frameGap = 0;
let timing = false;
frameChannel.port1.onmessage = () => frames.push({ start: frameStart, ms: performance.now() - frameStart, gap: frameGap });
function eachFrame() {
  if (!timing) return;
  const now = performance.now();
  frameGap = frameStart ? now - frameStart : 0;
  frameStart = now;
  frameChannel.port2.postMessage(0);
  requestAnimationFrame(eachFrame);
}
function startTiming() {
  timeCalls(Element.prototype, ['getBoundingClientRect', 'getClientRects', 'scrollIntoView', 'focus'], false);
  timeCalls(HTMLElement.prototype, ['focus'], false);
  timeCalls(Element.prototype, ['scrollTop', 'scrollLeft', 'scrollHeight', 'scrollWidth', 'clientHeight', 'clientWidth', 'clientTop', 'clientLeft'], true);
  timeCalls(HTMLElement.prototype, ['offsetHeight', 'offsetWidth', 'offsetTop', 'offsetLeft', 'offsetParent', 'innerText'], true);
  timeCalls(Range.prototype, ['getBoundingClientRect', 'getClientRects'], false);
  timeCalls(Document.prototype, ['elementFromPoint', 'caretRangeFromPoint'], false);
  timeCalls(CSSStyleDeclaration.prototype, ['getPropertyValue'], false);
  timeCalls(window, ['getComputedStyle'], false);
  timing = true;
  requestAnimationFrame(eachFrame);
}
function stopTiming() {
  timing = false;
  for (const restore of untimed.splice(0)) restore();
}
/** The costs between two moments: forced layout, the frames' work and the time the thread was held. */
function costsBetween(from, to) {
  const inside = (e) => e.start >= from && e.start < to;
  const f = forced.filter(inside);
  const fr = frames.filter(inside);
  // a gap over two frames' length is the thread held (by script, forced layout or the frame itself)
  const held = fr.reduce((sum, e) => sum + (e.gap > 34 ? e.gap - 17 : 0), 0);
  const sum = (xs) => xs.reduce((s, e) => s + e.ms, 0);
  const top = f.filter((e) => e.by).sort((a, b) => b.ms - a.ms).slice(0, 4).map((e) => e.what + ' ' + e.ms.toFixed(0) + 'ms@' + (e.start - from).toFixed(0) + ' by ' + e.by);
  return { forced: sum(f), forcedCalls: f.length, frames: sum(fr), frameCount: fr.length, longestFrame: Math.max(0, ...fr.map((e) => e.ms)), held, top };
}
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if (!entry.name.startsWith('tolvane:')) continue;
    const scripts = performance.getEntriesByType('resource').filter((r) => /\\.js(\\?|$)/.test(r.name));
    const bytes = scripts.reduce((sum, r) => sum + (r.decodedBodySize || 0), 0);
    send(entry.name.slice('tolvane:'.length), '?scripts=' + scripts.length + '&bytes=' + bytes, performance.timeOrigin + entry.startTime);
    if (entry.name === 'tolvane:first-usable-screen') openPageWhenTold();
  }
}).observe({ type: 'mark', buffered: true });

// Once the benchmark has read the memory of the first screen it hands over a writer and the name
// of a cloud project: the page is driven as a writer does (login form, project selection, the page
// in the tree) until the editor shows the long page.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, find, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const found = find();
    if (found) return found;
    if (Date.now() > end) throw new Error(what);
    // looks again at the next frame: a quarter second's poll on a busy page's thread came late by
    // more than the step it measured (a timer also ends the wait, for a page that paints nothing)
    await Promise.race([new Promise((r) => requestAnimationFrame(r)), sleep(100)]);
  }
}
const byText = (selector, text) =>
  [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text && e.offsetParent !== null);
function fill(label, value) {
  const field = [...document.querySelectorAll('label.q-field')].find(
    (l) => l.querySelector('.q-field__label')?.textContent.trim() === label,
  );
  const input = field?.querySelector('input');
  if (!input) return false;
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}
async function openPageWhenTold() {
  let order;
  while (!order) {
    await sleep(200);
    order = await fetch('http://127.0.0.1:${BEACON_PORT}/__order', { cache: 'no-store' })
      .then((r) => (r.status === 200 ? r.json() : null))
      .catch(() => null);
  }
  const told = performance.now();
  startTiming();
  try {
    await until('the login form', () => fill('Email', order.email) && fill('Password', order.password));
    (await until('the Login button', () => byText('.q-btn', 'Login'))).click();
    const loggingIn = performance.now();
    let listed = null;
    let clicks = 0;
    let lastClick = null;
    const findRow = () =>
      [...document.querySelectorAll('#files [data-file-id]')].find((r) => r.textContent.includes(order.page));
    // the selection's list can still be filling in when the project first shows: clicked again
    // until the project opens
    const row = await until(
      'the project open with its page in the tree',
      () => {
        const found = findRow();
        if (found) return found;
        const item = byText('.q-dialog .q-item span', order.project);
        // once a second at most: a click while the project loads is a load of its own
        if (item && (lastClick === null || performance.now() - lastClick > 1000)) {
          listed ??= performance.now();
          lastClick = performance.now();
          clicks++;
          item.click();
        }
        return null;
      },
      90000,
    );
    const found = performance.now();
    row.click();
    await until('the long page in the editor', () => {
      const text = document.querySelector('.tiptap')?.textContent ?? '';
      return text.includes(order.lastWords);
    });
    // where the time went: the application's own measures of the project's load and the page's
    // open, and the probe's steps (it looks at each frame)
    const phases = new URLSearchParams({ 'to-login': (loggingIn - told).toFixed(1), 'login-to-list': (listed - loggingIn).toFixed(1),
      'list-to-tree': (found - listed).toFixed(1), 'to-page': (performance.now() - found).toFixed(1) });
    for (const m of performance.getEntriesByType('measure'))
      if (m.name.startsWith('tolvane-page:')) {
        const name = m.name.slice('tolvane-page:'.length);
        phases.set(name, ((Number(phases.get(name)) || 0) + m.duration).toFixed(1));
        // when it began, from the hand-over (the first of its name): in the log, not the summary
        if (!phases.has('@' + name)) phases.set('@' + name, (m.startTime - told).toFixed(1));
      }
    // how often the project was fetched and loaded (a click on it while it loads is another load)
    phases.set('project-loads', String(performance.getEntriesByName('tolvane-page:project-fetch').length));
    phases.set('project-clicks', String(clicks));
    // the split-off scripts the sign-in waited on: how many, their size, and how long each took
    const fetched = performance.getEntriesByType('resource').filter((r) => r.startTime >= told && /\\.js(\\?|$)/.test(r.name));
    phases.set('scripts-fetched', String(fetched.length));
    phases.set('scripts-kib', (fetched.reduce((sum, r) => sum + (r.decodedBodySize || 0), 0) / 1024).toFixed(0));
    phases.set('scripts-ms', fetched.reduce((sum, r) => sum + r.duration, 0).toFixed(1));
    const seen = performance.now();
    // the sign-in as the writer waits on it: from the Login click to the frame that shows the page
    // (on the page's clock, so the hand-over's own delay is left out)
    requestAnimationFrame(() =>
      setTimeout(() => {
        const shown = performance.now();
        phases.set('sign-in', (shown - loggingIn).toFixed(1));
        phases.set('to-shown', (shown - seen).toFixed(1));
        send('page-open', '?' + phases);
      }, 0),
    );
    // each request from the Login click on (the shell's own schemes leave none), when it began and how
    // long it took, from the click: in the log, so a slow path shows by name
    const requests = performance.getEntriesByType('resource').filter((r) => r.startTime >= loggingIn)
      .map((r) => r.name.replace(/^[a-z-]+:\\/\\/[^/]+/, '').replace(/\\?.*$/, '').slice(0, 60) + '@' + (r.startTime - loggingIn).toFixed(0) + '+' + r.duration.toFixed(0));
    const split = { 'login-to-list': [loggingIn, listed], 'list-to-tree': [listed, found], 'to-page': [found, performance.now()] };
    for (const m of performance.getEntriesByType('measure'))
      if (m.name === 'tolvane-page:load-return' || m.name === 'tolvane-page:load-clean-up') split[m.name.slice(13) + '@' + (m.startTime - loggingIn).toFixed(0)] = [m.startTime, m.startTime + m.duration];
    stopTiming();
    for (const [name, [from, to]] of Object.entries(split)) {
      const c = costsBetween(from, to);
      send('sign-in-costs', '?what=' + encodeURIComponent(name + ' ' + (to - from).toFixed(0) + 'ms: held ' + c.held.toFixed(0) + ', forced layout ' + c.forced.toFixed(0) +
        ' (' + c.forcedCalls + ' calls), frames ' + c.frames.toFixed(0) + ' (' + c.frameCount + ', longest ' + c.longestFrame.toFixed(0) + ')' + c.top.map((t) => ' | ' + t).join('')));
    }
    send('sign-in-requests', '?what=' + encodeURIComponent('listed@' + (listed - loggingIn).toFixed(0) + ' tree@' + (found - loggingIn).toFixed(0) + ' ' + requests.join(' ')));
    if (order.session)
      import('./bench-session.js').then(
        (m) => m.runSession(order.session),
        (error) => send('session-failed', '?what=' + encodeURIComponent('the session script: ' + error)),
      );
  } catch (error) {
    const shown = document.body.innerText.replace(/\\s+/g, ' ').slice(0, 300);
    send('page-failed', '?what=' + encodeURIComponent(error.message + ' (the page shows: ' + shown + ')'));
  }
}
`,
  );
  writeFileSync(
    join(spa, 'assets', 'bench-session.js'),
    readFileSync(new URL('./session.js', import.meta.url), 'utf8').replaceAll('__BEACON__', `http://127.0.0.1:${BEACON_PORT}`),
  );
  const indexPath = join(spa, 'index.html');
  const html = readFileSync(indexPath, 'utf8');
  // module scripts run in document order: the probe is the first script of the page
  const marker = html.search(/<script\b/i);
  if (marker < 0) throw new Error('the start page has no script');
  const probe = '<script type="module" src="./assets/bench-probe.js"></script>\n    ';
  writeFileSync(indexPath, html.slice(0, marker) + probe + html.slice(marker));
  process.exit(0);
}

if (mode !== 'measure') {
  console.error('usage: probe.mjs prepare <spa> | measure <shell> <spa> <runs>');
  process.exit(2);
}

const [shellPath, spaDir, runsText] = args;
const runs = Number(runsText);
// what the page of the current run reported: name → arrival time and query
let marks = new Map();
let markWaiter = null;
// the writer and project the page is to open, handed over once the first screen is measured
let order = null;
// the writer's session waits until the long page's memory is read
let sessionGo = false;
// the page's wall-clock moments on this process's monotonic clock
const wallClockAt = performance.timeOrigin + performance.now();
const hrtimeAt = process.hrtime.bigint();
const hrtimeOfWallClock = (ms) => (Number.isFinite(ms) && ms > 0 ? hrtimeAt + BigInt(Math.round((ms - wallClockAt) * 1e6)) : process.hrtime.bigint());
const beacon = createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const name = url.pathname.slice(1);
  if (name === '__keys') {
    pressKeys(url.searchParams).then(
      () => res.writeHead(200, { 'Access-Control-Allow-Origin': '*' }).end(),
      (error) => res.writeHead(500, { 'Access-Control-Allow-Origin': '*' }).end(String(error)),
    );
    return;
  }
  if (name === '__session') {
    res.writeHead(sessionGo ? 200 : 204, { 'Access-Control-Allow-Origin': '*' });
    res.end();
    return;
  }
  if (name === '__order') {
    res.writeHead(order ? 200 : 204, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/json' });
    res.end(order ? JSON.stringify(order) : undefined);
    return;
  }
  res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
  res.end();
  // the session's progress, as it goes: a run that stalls shows where
  console.error(`[bench] ${name} ${url.searchParams.get('what') ?? ''}`);
  if (!marks.has(name)) marks.set(name, { at: hrtimeOfWallClock(Number(url.searchParams.get('at'))), query: url.searchParams });
  markWaiter?.();
});
await new Promise((r) => beacon.listen(BEACON_PORT, '127.0.0.1', r));

// the window of the program now running (one at a time) takes the keys, as a writer's would
async function pressKeys(query) {
  // a stuck call fails the step that asked for it instead of hanging the run
  const typing = query.has('type') ? query.get('type').length * Number(query.get('delay') ?? 250) : 0;
  const xdotool = (...argv) => new Promise((done, fail) =>
    execFile('xdotool', argv, { timeout: typing + 30000 }, (error, stdout) => (error ? fail(error) : done(stdout))));
  const windows = (await xdotool('search', '--onlyvisible', '--name', 'Tolvane')).trim().split('\n').filter(Boolean);
  if (!windows.length) throw new Error('no window');
  await xdotool('windowfocus', '--sync', windows.at(-1));
  if (query.has('type')) await xdotool('type', '--delay', query.get('delay') ?? '250', query.get('type'));
  else await xdotool('key', query.get('key'));
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.ico': 'image/vnd.microsoft.icon', '.woff': 'font/woff', '.woff2': 'font/woff2',
  '.ttf': 'font/ttf', '.mp4': 'video/mp4' };
const root = resolve(spaDir);
const files = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = resolve(root, '.' + (path === '/' ? '/index.html' : path));
  if (!file.startsWith(root + '/') || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((r) => files.listen(0, '127.0.0.1', r));
const appUrl = `http://127.0.0.1:${files.address().port}/index.html`;

// BENCH_TIMES_ONLY=1: the start-up times and the first screen's memory, without the long page
const TIMES_ONLY = process.env.BENCH_TIMES_ONLY === '1';
const FIRST_SCREEN = 'first-usable-screen';
const PAGE_OPEN = 'page-open';

function waitForMark(name, timeout, failure = 'page-failed') {
  return new Promise((resolveMark) => {
    const timer = setTimeout(() => resolveMark(false), timeout);
    markWaiter = () => {
      if (marks.has(name) || marks.has(failure)) {
        clearTimeout(timer);
        resolveMark(marks.has(name));
      }
    };
    markWaiter();
  });
}

// A writer of the identity stand-in whose cloud project holds one page of 20,000 words.
const LONG_PAGE_WORDS = 20000;
// BENCH_SESSION=1 adds the writer's session after the long page (switches, first uses, typing);
// a list of those parts (BENCH_SESSION=switches,typing) runs only them; BENCH_SWITCHES is the
// number of switches there and back (1)
const SESSION_PARTS = ['switches', 'first-uses', 'typing'];
const FIRST_USES = ['settings', 'ai-menu', 'prompt-selector', 'writing-style', 'hub'];
const SESSION_ASKED = process.env.BENCH_SESSION ?? '';
const PARTS = SESSION_ASKED === '1' ? SESSION_PARTS : SESSION_ASKED.split(',').filter((p) => SESSION_PARTS.includes(p));
const SESSION = !TIMES_ONLY && PARTS.length > 0;
const SWITCHES = Number(process.env.BENCH_SWITCHES ?? 1);
const TYPING_SECONDS = Number(process.env.BENCH_TYPING_SECONDS ?? 15);
async function storeLongPage() {
  const { createVerifiedUser } = await import('../../stand-ins/lib/identityClient.ts');
  const email = `bench-${process.pid}@example.com`;
  const password = 'Secret123';
  const user = await createVerifiedUser(IDENTITY, email, password);
  const post = async (path, body) => {
    const answer = await fetch(`${BACKEND}/${path}`, {
      method: 'POST',
      headers: { Authorization: user.idToken, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!answer.ok) throw new Error(`${path}: ${answer.status} ${await answer.text()}`);
  };
  // a writer who has made a project before: it opens without the welcome sequence
  await post('User/OnLogin');
  await post('User/State', { projectCreated: true });
  const words = ['the', 'harbour', 'light', 'turned', 'over', 'grey', 'water', 'while', 'gulls', 'waited', 'on', 'salt', 'rails'];
  // `stride` orders the words of a paragraph: a page switched to whose paragraphs equal the open
  // page's keeps their elements in the editor, and a writer's other chapter never does
  const page = (title, count, order, stride = 7) => {
    const paragraphs = [];
    for (let n = 0; n < count; n += 100) {
      const text = Array.from({ length: Math.min(100, count - n) }, (_, i) => words[(n + i * stride) % words.length]).join(' ');
      paragraphs.push(`<p>${text}.</p>`);
    }
    const lastWords = `${title} ends here`;
    paragraphs.push(`<p>${lastWords}</p>`);
    const file = { id: crypto.randomUUID(), title, content: paragraphs.join(''), order, parentId: null, expanded: true };
    return { file, shown: { title, words: count, lastWords } };
  };
  // the long page the sign-in opens, a second one to switch to, and the pages typed in
  const pages = [page('Chapter 1', LONG_PAGE_WORDS, 0), page('Chapter 2', LONG_PAGE_WORDS, 1, 5), page('Short Page', 500, 2), page('Long Page', 50000, 3)];
  const [first, second, short, long] = pages.map((p) => p.shown);
  const projectId = crypto.randomUUID();
  const files = pages.map((p) => p.file);
  const name = 'Long Harbour';
  await post('Project/Projects', {
    projectName: name,
    projectId,
    data: { projectId, projectName: name, projectType: 'story', projectSettings: { syncToCloud: true }, variables: [], files },
    userSettings: {},
  });
  const session = SESSION
    ? { first, second, typing: [short, first, long], typingSeconds: TYPING_SECONDS, switches: SWITCHES, parts: PARTS }
    : undefined;
  return { email, password, project: name, page: first.title, lastWords: first.lastWords, session };
}

async function once(command, argv, env) {
  marks = new Map();
  order = null;
  const seen = new Promise((r) => (markWaiter = () => marks.has(FIRST_SCREEN) && r(true)));
  const phases = new Map(); // the shell's own start-up phases, from its standard error
  const assets = []; // each asset the shell served: asked for, decoded, handed over
  const start = process.hrtime.bigint();
  const child = spawn(command, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let pending = '';
  child.stderr.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const m = /^tolvane-phase (\S+) (\d+)$/.exec(line);
      if (m && !phases.has(m[1])) phases.set(m[1], BigInt(m[2]));
      const a = /^tolvane-asset (\S+) (\d+) (\d+) (\d+)$/.exec(line);
      if (a) assets.push({ path: a[1], requested: BigInt(a[2]), decoded: BigInt(a[3]), served: BigInt(a[4]) });
    }
  });
  const timeout = sleep(60000).then(() => false);
  const ok = await Promise.race([seen, timeout]);
  markWaiter = null;
  if (!ok) {
    process.kill(-child.pid, 'SIGKILL');
    throw new Error(`${command} never showed the first usable screen (marks: ${[...marks.keys()].join(', ') || 'none'})`);
  }
  const since = (t) => Number(t - start) / 1e6;
  const times = {};
  for (const [name, t] of phases) times[name] = since(t);
  for (const [name, m] of marks) times[name === 'ready' ? 'first-script' : name] = since(m.at);
  const first = marks.get(FIRST_SCREEN).query;
  const served = assetFigures(assets, marks.get(FIRST_SCREEN).at);
  const mem = await settledMemoryKiB(child.pid);
  const run = { ms: times['first-script'], screen: times[FIRST_SCREEN], times, scripts: Number(first.get('scripts')), scriptBytes: Number(first.get('bytes')), ...mem, served };
  if (TIMES_ONLY) {
    await stop(child);
    return run;
  }
  order = longPage;
  const opened = await waitForMark(PAGE_OPEN, 120000);
  markWaiter = null;
  order = null;
  if (!opened) {
    process.kill(-child.pid, 'SIGKILL');
    const failure = marks.get('page-failed')?.query.get('what') ?? 'no answer';
    throw new Error(`${command} did not open the long page: waiting for ${failure}`);
  }
  const pagePhases = Object.fromEntries([...marks.get(PAGE_OPEN).query].filter(([k]) => k !== 'at').map(([k, v]) => [k, Number(v)]));
  // from the Login click as the page took it, not from the hand-over: the page asks for its order
  // every 200 ms, which would add up to that much at random to either program
  const pageOpenMs = pagePhases['sign-in'];
  console.error(`[bench] sign-in phases ${JSON.stringify(pagePhases)}`);
  const pageMem = await settledMemoryKiB(child.pid);
  const session = SESSION ? await writerSession(command, child) : undefined;
  await stop(child);
  return { ...run, pageOpenMs, pagePhases, pagePss: pageMem.pss, pageRss: pageMem.rss, pageOwn: pageMem.own, pageByRole: pageMem.byRole, pageOwnByRole: pageMem.ownByRole, session };
}

// The figures of the writer's session: name → number
async function writerSession(command, child) {
  sessionGo = true;
  const done = await waitForMark('session-done', 20 * 60000, 'session-failed');
  sessionGo = false;
  markWaiter = null;
  if (!done) {
    process.kill(-child.pid, 'SIGKILL');
    const seen = [...marks.keys()].join(', ');
    throw new Error(`${command}: the writer's session stopped at ${marks.get('session-failed')?.query.get('what') ?? 'no answer'} (marks: ${seen})`);
  }
  const figures = {};
  for (const [name, { query }] of marks) {
    if (!/^(switch|first-use|typing-)/.test(name)) continue;
    for (const [key, value] of query) if (key !== 'at') figures[key === 'ms' ? name : `${name}:${key}`] = Number(value);
  }
  return figures;
}

// What the asset table cost the shell up to the first usable screen: files served, the time from
// each request to its answer (decoding on a worker, then waiting for the window's thread), summed,
// and the longest.
function assetFigures(assets, until) {
  const before = assets.filter((a) => a.served <= until);
  if (!before.length) return undefined;
  const ms = (t) => Number(t) / 1e6;
  return {
    files: before.length,
    answerMs: before.reduce((sum, a) => sum + ms(a.served - a.requested), 0),
    decodeMs: before.reduce((sum, a) => sum + ms(a.decoded - a.requested), 0),
    longestMs: Math.max(...before.map((a) => ms(a.served - a.requested))),
  };
}

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'tolvane-bench-'));
  return { home, env: { HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config') } };
}

// a second build of the shell in Chromium's place, run by turns with the first, to weigh a change
const SHELL_B = process.env.BENCH_SHELL_B;
const standIns = await startDefaultStandIns();
let longPage;
try {
  longPage = await storeLongPage();
} catch (error) {
  await standIns.stop();
  throw error;
}
const shellRuns = [];
const chromiumRuns = [];
try {
  const runShell = async () => {
    const s = freshHome();
    shellRuns.push(await once(resolve(shellPath), [], { ...s.env, ...shellEnv }));
    rmSync(s.home, { recursive: true, force: true });
  };
  const runOther = async () => {
    const c = freshHome();
    chromiumRuns.push(
      SHELL_B
        ? await once(resolve(SHELL_B), [], { ...c.env, ...shellEnv })
        : await once('/usr/bin/chromium', chromiumAppArgs(appUrl, join(c.home, 'profile')), c.env),
    );
    rmSync(c.home, { recursive: true, force: true });
  };
  for (let i = 0; i < runs; i++) {
    // the program that starts second in a pair starts slower (two builds of the shell showed it):
    // which one goes first alternates
    for (const run of i % 2 === 0 ? [runShell, runOther] : [runOther, runShell]) await run();
  }
} finally {
  // a failed run leaves no stand-in behind
  beacon.close();
  files.close();
  await standIns.stop();
}

const pick = (rs, k) => median(rs.map((r) => r[k]));
const summary = (rs) => ({ ms: pick(rs, 'ms'), screen: pick(rs, 'screen'), rss: pick(rs, 'rss'), pss: pick(rs, 'pss'),
  pagePss: pick(rs, 'pagePss'), pageRss: pick(rs, 'pageRss'), own: pick(rs, 'own'), pageOwn: pick(rs, 'pageOwn') });
const shell = summary(shellRuns);
const chrome = summary(chromiumRuns);
const size = statSync(shellPath).size;
const stripped = join(tmpdir(), `tolvane-stripped-${process.pid}`);
execFileSync('strip', ['-o', stripped, shellPath]);
const strippedSize = statSync(stripped).size;
rmSync(stripped);

const PHASES = ['entry', 'context-built', 'display-open', 'window-shown', 'load-requested', 'web-process-up', 'first-asset-served', 'first-script',
  'boot-steps-loaded', 'app-mounted', 'layout-created', 'user-known', FIRST_SCREEN];
const phaseTime = (rs, name) => {
  const xs = rs.map((r) => r.times[name]).filter((x) => x !== undefined);
  return xs.length ? `${median(xs).toFixed(0)} ms` : '-';
};
const mib = (kib) => (kib / 1024).toFixed(1);
console.log(`runs: ${runs} each, medians; times from process start`);
console.log('phase                 shell     chromium');
for (const name of PHASES) console.log(`${name.padEnd(20)}  ${phaseTime(shellRuns, name).padEnd(8)}  ${phaseTime(chromiumRuns, name)}`);
if (!TIMES_ONLY) {
  console.log(`sign-in, Login click to the ${LONG_PAGE_WORDS}-word page shown: shell ${pick(shellRuns, 'pageOpenMs').toFixed(0)} ms, chromium ${pick(chromiumRuns, 'pageOpenMs').toFixed(0)} ms` +
    `   runs: shell ${shellRuns.map((r) => r.pageOpenMs.toFixed(0)).join(', ')}; chromium ${chromiumRuns.map((r) => r.pageOpenMs.toFixed(0)).join(', ')}`);
  // a phase that one program's runs did not go through (a page read again, say) shows as "-"
  const phase = (rs, name) => {
    const xs = rs.map((r) => r.pagePhases?.[name]).filter((x) => Number.isFinite(x));
    return xs.length ? `${median(xs).toFixed(0)} ms` : '-';
  };
  const names = [...new Set([...shellRuns, ...chromiumRuns].flatMap((r) => Object.keys(r.pagePhases ?? {})))].filter((n) => !n.startsWith('@'));
  for (const name of names) console.log(`  ${name.padEnd(38)}${phase(shellRuns, name).padStart(10)}${phase(chromiumRuns, name).padStart(10)}`);
}
console.log(`scripts loaded by the first usable screen (chromium): ${pick(chromiumRuns, 'scripts')} files, ${(pick(chromiumRuns, 'scriptBytes') / 1048576).toFixed(2)} MiB`);
const servedRuns = shellRuns.map((r) => r.served).filter(Boolean);
if (servedRuns.length) {
  const servedPick = (k) => median(servedRuns.map((x) => x[k])).toFixed(0);
  console.log(
    `assets the shell served by the first usable screen: ${servedPick('files')} files; request to answer ${servedPick('answerMs')} ms in all ` +
      `(decoding ${servedPick('decodeMs')} ms), the longest ${servedPick('longestMs')} ms`,
  );
}
console.log(`memory after the first usable screen (PSS, all processes): shell ${mib(shell.pss)} MiB, chromium ${mib(chrome.pss)} MiB`);
console.log(`memory after the first usable screen (RSS sum): shell ${mib(shell.rss)} MiB, chromium ${mib(chrome.rss)} MiB`);
if (!TIMES_ONLY) console.log(`memory after opening a ${LONG_PAGE_WORDS}-word page (PSS, all processes): shell ${mib(shell.pagePss)} MiB, chromium ${mib(chrome.pagePss)} MiB`);
if (!TIMES_ONLY) console.log(`memory after opening a ${LONG_PAGE_WORDS}-word page (RSS sum): shell ${mib(shell.pageRss)} MiB, chromium ${mib(chrome.pageRss)} MiB`);
// PSS by process, and the pages the program holds counted once whatever else runs on the machine
// (another browser or web view meanwhile lowers PSS by its share of the libraries)
const roleMiB = (rs, key, role) => mib(median(rs.map((r) => r[key]?.[role] ?? 0)));
for (const [when, key] of TIMES_ONLY ? [['first usable screen', 'byRole']] : [['first usable screen', 'byRole'], [`${LONG_PAGE_WORDS}-word page`, 'pageByRole']]) {
  const roles = ['ui', 'web', 'network', 'gpu', 'zygote', 'other'].filter((role) => [...shellRuns, ...chromiumRuns].some((r) => r[key]?.[role]));
  console.log(`  PSS by process after the ${when} (MiB): ` + roles.map((role) => `${role} ${roleMiB(shellRuns, key, role)} / ${roleMiB(chromiumRuns, key, role)}`).join(', ') + '  (shell / chromium)');
  const ownKey = key === 'byRole' ? 'ownByRole' : 'pageOwnByRole';
  if ([...shellRuns, ...chromiumRuns].every((r) => r[ownKey]))
    console.log(`  own pages by process after the ${when} (MiB): ` + roles.map((role) => `${role} ${roleMiB(shellRuns, ownKey, role)} / ${roleMiB(chromiumRuns, ownKey, role)}`).join(', ') + '  (shell / chromium)');
}
const ownRuns = (rs, key) => rs.map((r) => (r[key] === null ? '-' : mib(r[key]))).join(', ');
const hasOwn = [...shellRuns, ...chromiumRuns].every((r) => r.own !== null && (TIMES_ONLY || r.pageOwn !== null));
if (hasOwn) {
  console.log(`memory after the first usable screen (its own pages, each once): shell ${mib(shell.own)} MiB, chromium ${mib(chrome.own)} MiB` +
    `   runs: shell ${ownRuns(shellRuns, 'own')}; chromium ${ownRuns(chromiumRuns, 'own')}`);
  if (!TIMES_ONLY) console.log(`memory after opening a ${LONG_PAGE_WORDS}-word page (its own pages, each once): shell ${mib(shell.pageOwn)} MiB, chromium ${mib(chrome.pageOwn)} MiB` +
    `   runs: shell ${ownRuns(shellRuns, 'pageOwn')}; chromium ${ownRuns(chromiumRuns, 'pageOwn')}`);
}
console.log(`  PSS runs after the first usable screen: shell ${ownRuns(shellRuns, 'pss')}; chromium ${ownRuns(chromiumRuns, 'pss')}`);
console.log(`executable: ${(size / 1048576).toFixed(1)} MiB (${(strippedSize / 1048576).toFixed(1)} MiB stripped)`);
const scriptRatio = shell.ms / chrome.ms;
const timeRatio = shell.screen / chrome.screen;
const memRatio = shell.pss / chrome.pss;
console.log(`start to first page script ratio ${scriptRatio.toFixed(2)}x`);
console.log(`start to first usable screen ratio ${timeRatio.toFixed(2)}x (budget 0.8x): ${timeRatio <= 0.8 ? 'within' : 'OVER'}`);
const pageMemRatio = shell.pagePss / chrome.pagePss;
console.log(`memory ratio after the first usable screen ${memRatio.toFixed(2)}x (budget 0.65x): ${memRatio <= 0.65 ? 'within' : 'OVER'}`);
if (!TIMES_ONLY) console.log(`memory ratio after the ${LONG_PAGE_WORDS}-word page ${pageMemRatio.toFixed(2)}x (budget 0.65x): ${pageMemRatio <= 0.65 ? 'within' : 'OVER'}`);
if (hasOwn) {
  const ownRatio = shell.own / chrome.own;
  console.log(`memory ratio after the first usable screen, own pages each once ${ownRatio.toFixed(2)}x (budget 0.65x): ${ownRatio <= 0.65 ? 'within' : 'OVER'}`);
  const pageOwnRatio = shell.pageOwn / chrome.pageOwn;
  if (!TIMES_ONLY) console.log(`memory ratio after the ${LONG_PAGE_WORDS}-word page, own pages each once ${pageOwnRatio.toFixed(2)}x (budget 0.65x): ${pageOwnRatio <= 0.65 ? 'within' : 'OVER'}`);
}

// The writer's session, the shell against Chromium, each figure against its budget
if (SESSION) {
  const figure = (rs, key) => {
    const xs = rs.map((r) => r.session?.[key]).filter((x) => Number.isFinite(x));
    return xs.length ? median(xs) : NaN;
  };
  const verdict = (ok) => (ok ? 'within' : 'OVER');
  const ms = (x) => `${Number.isFinite(x) ? x.toFixed(0) : '-'} ms`;
  const pair = (key) => [figure(shellRuns, key), figure(chromiumRuns, key)];
  console.log(`writer's session (medians of ${runs} runs; typing ${TYPING_SECONDS} s at 4 keys a second at each end of the page)`);
  if (PARTS.includes('switches')) console.log(`switch between two ${LONG_PAGE_WORDS}-word pages, the first each way and the median of ${SWITCHES - 1} more, where the time goes:   shell     chromium`);
  for (const key of PARTS.includes('switches') ? ['switch', 'switch-back', ...(SWITCHES > 1 ? ['switch-again', 'switch-back-again'] : [])] : [])
    for (const part of ['ms', 'click', 'select', 'to-editor', 'parse', 'state', 'view', 'history', 'counts', 'rest-of-update', 'to-frame', 'layout', 'to-next-frame', 'prepare-before-paint']) {
      const [s, c] = pair(part === 'ms' ? key : `${key}:${part}`);
      const each = part === 'ms' ? `   runs: shell ${shellRuns.map((r) => ms(r.session?.[key])).join(', ')}; chromium ${chromiumRuns.map((r) => ms(r.session?.[key])).join(', ')}` : '';
      console.log(`  ${(part === 'ms' ? key : `  ${part}`).padEnd(40)}${ms(s).padStart(10)}${ms(c).padStart(10)}${each}`);
    }
  if (PARTS.includes('first-uses')) console.log('first use of each split-off screen, click to painted, where the time goes:   shell     chromium');
  for (const use of PARTS.includes('first-uses') ? FIRST_USES : [])
    for (const part of ['ms', 'handlers', 'update', 'to-shown', 'layout', 'to-next-frame', 'frames', 'gap', 'fade-gap']) {
      const key = part === 'ms' ? `first-use-${use}` : `first-use-${use}:${part}`;
      const [s, c] = pair(key);
      const each = part === 'ms' ? `   runs: shell ${shellRuns.map((r) => ms(r.session?.[key])).join(', ')}; chromium ${chromiumRuns.map((r) => ms(r.session?.[key])).join(', ')}` : '';
      const cell = (x) => (part === 'frames' ? (Number.isFinite(x) ? x.toFixed(0) : '-') : ms(x));
      console.log(`  ${(part === 'ms' ? use : `  ${part}`).padEnd(40)}${cell(s).padStart(10)}${cell(c).padStart(10)}${each}`);
    }
  const typed = PARTS.includes('typing');
  if (typed) console.log('typing: key to next frame median / p95 / longest frame gap; a key: input / apply / update / views / rest (medians)    shell | chromium');
  for (const words of typed ? [500, 20000, 50000] : [])
    for (const where of ['start', 'end']) {
      const key = `typing-${words}-${where}`;
      const cells = [shellRuns, chromiumRuns].map((rs) =>
        ['median', 'p95', 'gap'].map((k) => figure(rs, `${key}:${k}`).toFixed(0)).join(' / ').padEnd(16) +
        ['input', 'apply', 'update', 'views', 'rest'].map((k) => figure(rs, `${key}:${k}`).toFixed(1)).join(' / ').padEnd(30));
      console.log(`  ${String(words).padStart(5)} words, ${where.padEnd(5)}                                ${cells.join('')}`);
    }
  for (const where of typed ? ['start', 'end'] : [])
    for (const [name, rs] of [['shell', shellRuns], ['chromium', chromiumRuns]]) {
      const ratio = figure(rs, `typing-50000-${where}:median`) / figure(rs, `typing-500-${where}:median`);
      const gap = Math.max(...[500, 20000, 50000].map((w) => figure(rs, `typing-${w}-${where}:gap`)));
      console.log(`typing at the ${where}, ${name}: 50,000 against 500 words ${ratio.toFixed(2)}x (budget 1.2x): ${verdict(ratio <= 1.2)}; ` +
        `longest frame gap ${ms(gap)} (budget 50 ms): ${verdict(gap <= 50)}`);
    }
  const signIn = [pick(shellRuns, 'pageOpenMs'), pick(chromiumRuns, 'pageOpenMs')];
  console.log(`sign-in to the ${LONG_PAGE_WORDS}-word page shown: ratio ${(signIn[0] / signIn[1]).toFixed(2)}x (budget 1.2x): ${verdict(signIn[0] / signIn[1] <= 1.2)}`);
  for (const key of PARTS.includes('switches') ? ['switch', 'switch-back'] : []) {
    const [s, c] = pair(key);
    console.log(`${key === 'switch' ? 'switch' : 'switch back'} between two ${LONG_PAGE_WORDS}-word pages: shell ${ms(s)}, chromium ${ms(c)}, ratio ${(s / c).toFixed(2)}x (budget 1.2x): ${verdict(s / c <= 1.2)}`);
  }
  for (const use of PARTS.includes('first-uses') ? FIRST_USES : []) {
    const [s, c] = pair(`first-use-${use}`);
    console.log(`first use of ${use}, click to painted: shell ${ms(s)} (budget 300 ms): ${verdict(s <= 300)}, chromium ${ms(c)}, ratio ${(s / c).toFixed(2)}x (budget 1.5x): ${verdict(s / c <= 1.5)}`);
  }
}
