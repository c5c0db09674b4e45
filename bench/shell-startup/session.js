// The writer's session after the long page is open, run in the page by the start-up benchmark's
// probe (served beside it; __BEACON__ is the benchmark's loopback address). Each figure is sent
// as a mark with its milliseconds; keys are real key presses, asked of the benchmark, which types
// them into the window with xdotool.
const BEACON = '__BEACON__';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const send = (name, values) =>
  fetch(`${BEACON}/${name}?${new URLSearchParams(values)}`, { mode: 'no-cors', cache: 'no-store' }).catch(() => {});
async function keys(query) {
  const answer = await fetch(`${BEACON}/__keys?${new URLSearchParams(query)}`, { cache: 'no-store' });
  if (!answer.ok) throw new Error(`the keys ${JSON.stringify(query)}: ${await answer.text()}`);
}
const frame = () => new Promise((r) => requestAnimationFrame(r));
// a web view that stops drawing frames (a window without focus, say) stops the waits too: each
// wait also ends by a timer, so that a stalled step names itself instead of hanging the run
const frameOrTimer = () => Promise.race([frame(), sleep(100)]);

/** Tells the benchmark which step the session is at; a session that stops names it. */
let steps = 0;
const step = (what) => send(`step-${++steps}`, { what });

async function until(what, find, timeout = 60000) {
  const end = performance.now() + timeout;
  for (;;) {
    const found = find();
    if (found) return found;
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await frameOrTimer();
  }
}
const visible = (selector, text = '') =>
  [...document.querySelectorAll(selector)].find((e) => e.offsetParent !== null && e.textContent.includes(text));
const editor = () => document.querySelector('.tiptap')?.editor;
const row = (title) => [...document.querySelectorAll('#files [data-file-id]')].find((r) => r.textContent.includes(title));

/** From `start` to the frame after the one in which `find` first holds: the screen is painted by then. */
async function paintedAfter(start, what, find) {
  await until(what, find);
  await Promise.race([frame(), sleep(10000)]);
  return performance.now() - start;
}

async function openPage(page) {
  step(`open ${page.title}`);
  const start = performance.now();
  row(page.title).click();
  return paintedAfter(start, `the page ${page.title}`, () => (document.querySelector('.tiptap')?.textContent ?? '').includes(page.lastWords));
}

const PAGE_PHASE = 'tolvane-page:';
const SWITCH_PHASES = ['parse', 'state', 'view', 'history', 'counts'];

/**
 * A switch to `page`, click to painted, and where its time went: from the click to the editor
 * taking the page (the store and what follows it), the editor's own phases as it measures them,
 * the rest of the views' update that the click set off, the wait for the next frame (other tasks
 * that run first), the style and layout of that frame (forced at its start, as the frame would do
 * it anyway) and from there to the frame after it.
 */
async function switchTo(page) {
  step(`switch to ${page.title}`);
  performance.clearMeasures();
  const shown = () => (document.querySelector('.tiptap')?.textContent ?? '').includes(page.lastWords);
  // each switch clicks at a frame's start, as the switch back (run as the switch before it ends,
  // at a frame) always did: the frame waited for at the end is then the one that paints the page,
  // both ways, rather than the one before it
  await Promise.race([frame(), sleep(10000)]);
  const start = performance.now();
  row(page.title).click();
  const clicked = performance.now();
  // the views update in a microtask queued by the click: this one runs after it
  await Promise.resolve();
  const updated = performance.now();
  await until(`the page ${page.title}`, shown);
  const frameAt = performance.now();
  void document.querySelector('.tiptap').getBoundingClientRect();
  void document.body.offsetHeight;
  const laidOut = performance.now();
  await Promise.race([frame(), sleep(10000)]);
  const painted = performance.now();
  const measures = performance.getEntriesByType('measure').filter((m) => m.name.startsWith(PAGE_PHASE));
  const phase = (name) => measures.filter((m) => m.name === PAGE_PHASE + name).reduce((sum, m) => sum + m.duration, 0);
  const taken = measures.find((m) => m.name === PAGE_PHASE + 'start')?.startTime ?? NaN;
  const editorEnd = Math.max(...measures.filter((m) => SWITCH_PHASES.includes(m.name.slice(PAGE_PHASE.length))).map((m) => m.startTime + m.duration));
  const figures = { ms: painted - start, click: clicked - start, select: phase('select'), 'to-editor': taken - clicked };
  for (const name of SWITCH_PHASES) figures[name] = phase(name);
  Object.assign(figures, { 'rest-of-update': updated - editorEnd, 'to-frame': frameAt - updated, layout: laidOut - frameAt, 'to-next-frame': painted - laidOut });
  // the page's blocks serialised ahead of the first key, in tasks that ran before the painted frame
  figures['prepare-before-paint'] = measures.filter((m) => m.name === PAGE_PHASE + 'prepare' && m.startTime < painted).reduce((sum, m) => sum + m.duration, 0);
  return figures;
}

/**
 * Switches between two pages `times` there and back: the first switch each way (right after the
 * long page opened, as a writer's first), and the median of each figure of the others.
 */
async function switches(first, second, times) {
  const there = [];
  const back = [];
  for (let i = 0; i < times; i++) {
    there.push(await switchTo(second));
    back.push(await switchTo(first));
  }
  const fixed = (figures) => Object.fromEntries(Object.entries(figures).map(([k, v]) => [k, v.toFixed(1)]));
  const medians = (runs) => fixed(Object.fromEntries(Object.keys(runs[0]).map((k) => [k, median(runs.map((r) => r[k]))])));
  send('switch', fixed(there[0]));
  send('switch-back', fixed(back[0]));
  if (times > 1) {
    send('switch-again', medians(there.slice(1)));
    send('switch-back-again', medians(back.slice(1)));
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? NaN;
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)] ?? NaN;

/**
 * Keys typed at four a second at one end of the open page: key to next frame, the longest frame
 * gap, and where a key's time goes (medians): from the key to the editor's transaction (the
 * engine's input handling), applying it and updating the view, the editor's update handlers (the
 * page's HTML and counts written back), the views that follow (Vue's update), and the rest until
 * the next frame.
 */
async function typeAt(where, seconds, label = where) {
  step(`typing at the ${where}`);
  const e = editor();
  e.commands.focus(where);
  e.commands.setTextSelection(where === 'start' ? 1 : e.state.doc.content.size - 1);
  await sleep(1000);
  const samples = [];
  const phases = { input: [], apply: [], update: [], views: [], rest: [] };
  let gap = 0;
  let last = performance.now();
  let typing = true;
  // from the moment the page takes the key: the shell's key events carry a time stamp of another
  // clock, so event.timeStamp cannot be compared with the frames; a key that waits on a busy page
  // shows in the longest gap between frames
  let key = null;
  const onKey = () => {
    const at = performance.now();
    key = { at };
    requestAnimationFrame(() => {
      const now = performance.now();
      samples.push(now - at);
      if (key?.at === at && key.viewsDone) {
        phases.input.push(key.before - at);
        phases.apply.push(key.applied - key.before);
        phases.update.push(key.updated - key.applied);
        phases.views.push(key.viewsDone - key.updated);
        phases.rest.push(now - key.viewsDone);
      }
    });
  };
  const onBefore = () => key && !key.before && (key.before = performance.now());
  const onTransaction = () => key?.before && !key.applied && (key.applied = performance.now());
  // registered after the editor's own update handler, so it runs after it; Vue's update was queued
  // by that handler, so a microtask queued here runs after Vue's
  const onUpdate = () => {
    if (!key?.applied || key.updated) return;
    key.updated = performance.now();
    const current = key;
    queueMicrotask(() => (current.viewsDone = performance.now()));
  };
  e.on('beforeTransaction', onBefore);
  e.on('transaction', onTransaction);
  e.on('update', onUpdate);
  window.addEventListener('keydown', onKey, true);
  // each gap over 50 ms goes to the log: when it began and how long after the last key (a key
  // that came during the gap shows as negative), to tell a timer's period from a key's own work
  const began = performance.now();
  const gaps = [];
  const watch = (t) => {
    if (t - last > 50) gaps.push({ at: Math.round(last - began), ms: Math.round(t - last), sinceKey: key ? Math.round(last - key.at) : null });
    gap = Math.max(gap, t - last);
    last = t;
    if (typing) requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  // where the engine tells (Chromium), each long frame with the scripts that ran in it
  const frames = [];
  const longFrames = PerformanceObserver.supportedEntryTypes?.includes('long-animation-frame')
    ? new PerformanceObserver((list) => {
        for (const f of list.getEntries())
          frames.push({
            at: Math.round(f.startTime - began),
            ms: Math.round(f.duration),
            styleAndLayout: Math.round(f.startTime + f.duration - f.styleAndLayoutStart),
            scripts: f.scripts.map((s) => `${s.invoker} ${(s.sourceURL || '').split('/').pop()}:${s.sourceCharPosition} ${Math.round(s.duration)} ms`),
          });
      })
    : null;
  longFrames?.observe({ type: 'long-animation-frame' });
  const text = 'the tide ran '.repeat(Math.ceil((seconds * 4) / 13)).slice(0, seconds * 4);
  await keys({ type: text, delay: 250 });
  await sleep(500);
  typing = false;
  longFrames?.disconnect();
  send(`gaps-${label}`, { what: JSON.stringify({ gaps, frames }) });
  window.removeEventListener('keydown', onKey, true);
  e.off('beforeTransaction', onBefore);
  e.off('transaction', onTransaction);
  e.off('update', onUpdate);
  const figures = { median: median(samples), p95: p95(samples), gap, keys: samples.length };
  for (const [name, xs] of Object.entries(phases)) figures[name] = median(xs);
  return figures;
}

/**
 * The first opening of a screen, from `start` (or the call of `open`) to painted, and where its
 * time went: the handlers of the click (for a key, from its release until the session looks), the
 * views' update it queued, the frames until the screen
 * shows (a screen that waits on a load or a transition shows later), its style and layout, and the
 * frame that paints it; with the frames seen meanwhile and the longest gap between them (a long
 * task holds back both), and the longest frame of the opening's fade after it.
 */
// longer than the pack's dialog and menu transitions
const FADE_MS = 600;

async function firstOpening(what, find, { open, start: given } = {}) {
  let gap = 0;
  let frames = 0;
  let last = performance.now();
  let watching = true;
  const watch = (t) => {
    gap = Math.max(gap, t - last);
    last = t;
    frames++;
    if (watching) requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  const start = given ?? performance.now();
  open?.();
  const handled = performance.now();
  await Promise.resolve();
  const updated = performance.now();
  await until(what, find);
  const shown = performance.now();
  void document.body.offsetHeight;
  const laidOut = performance.now();
  await Promise.race([frame(), sleep(10000)]);
  const painted = performance.now();
  gap = Math.max(gap, painted - last);
  const shownGap = gap;
  const shownFrames = frames;
  // the opening's fade goes on after the first frame: its longest frame is what a writer sees stutter
  gap = 0;
  await sleep(FADE_MS);
  watching = false;
  const figures = { ms: painted - start, handlers: handled - start, update: updated - handled, 'to-shown': shown - updated };
  Object.assign(figures, { layout: laidOut - shown, 'to-next-frame': painted - laidOut, frames: shownFrames, gap: shownGap, 'fade-gap': gap });
  return Object.fromEntries(Object.entries(figures).map(([k, v]) => [k, v.toFixed(1)]));
}

async function firstUses() {
  // the selection menu's AI prompts
  step('the AI menu');
  const e = editor();
  e.commands.focus('start');
  e.commands.setTextSelection({ from: 1, to: 40 });
  const aiButton = await until('the selection menu', () => visible('.bubble-menu .q-btn .mdi-creation-outline')?.closest('.q-btn'));
  // pressed as a hand does: a click alone moves the focus from the page straight into the pop-up,
  // which takes the selection's menu away and sets the pop-up at the window's corner
  const press = () => {
    for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup']) aiButton.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window }));
    aiButton.click();
  };
  send('first-use-ai-menu', await firstOpening('the AI menu', () => visible('.ai-menu-popup #promptSelectorCategories'), { open: press }));
  await keys({ key: 'Escape' });
  await until('the AI menu closed', () => !visible('.ai-menu-popup'));
  // Alt+P, from the moment the layout sees the P let go
  step('the prompt selector');
  e.commands.focus('start');
  let released = null;
  const onUp = () => (released ??= performance.now());
  window.addEventListener('keyup', onUp, true);
  await keys({ key: 'alt+p' });
  // the dialog's own element is fixed (no offset parent): its card is what shows
  const selector = () => visible('.prompt-selector-dialog', 'Prompt selector (ALT + P)');
  await until('the key let go', () => released !== null);
  window.removeEventListener('keyup', onUp, true);
  send('first-use-prompt-selector', await firstOpening('the prompt selector', selector, { start: released }));
  selector().querySelector('button[aria-label="Close"]').click();
  await until('the prompt selector closed', () => !selector());
  // the settings dialog and the hub, from their buttons
  for (const [name, button, shown] of [
    ['settings', '#settingsButton', '.app-settings'],
    ['hub', '#hubButton', '.prompt-marketplace'],
  ]) {
    step(name);
    send(`first-use-${name}`, await firstOpening(name, () => visible(shown), { open: () => document.querySelector(button).click() }));
    await keys({ key: 'Escape' });
    await until(`${name} closed`, () => !visible(shown));
  }
  // the creator's writing-style step: New Project in the project list, a name, a template, Continue
  step('the writing-style step');
  (await until('the project button', () => visible('.q-btn .mdi-folder-outline')?.closest('.q-btn'))).click();
  (await until('New Project', () => visible('.q-dialog .q-btn', 'New Project'))).click();
  const name = await until('the name field', () => document.querySelector('[data-testid="project-name"] input, input[data-testid="project-name"]'));
  name.value = 'Bench Style';
  name.dispatchEvent(new Event('input', { bubbles: true }));
  const next = () => visible('.q-dialog .q-stepper .q-btn', 'Continue');
  (await until('Continue after the name', next)).click();
  (await until('a template', () => visible('.template-card'))).click();
  const onward = await until('Continue after the template', next);
  send(
    'first-use-writing-style',
    await firstOpening('the writing-style step', () => visible('.writing-style-selector [data-test="style-card"]'), { open: () => onward.click() }),
  );
  await keys({ key: 'Escape' });
}

export async function runSession(order) {
  step('waiting for the benchmark');
  while ((await fetch(`${BEACON}/__session`, { cache: 'no-store' }).catch(() => null))?.status !== 200) await sleep(200);
  try {
    // switches between two long pages, there and back
    if (order.parts.includes('switches')) await switches(order.first, order.second, order.switches ?? 1);
    if (order.parts.includes('first-uses')) await firstUses();
    if (!order.parts.includes('typing')) {
      send('session-done', {});
      return;
    }
    for (const page of order.typing) {
      await until('the page list', () => row(page.title));
      await openPage(page);
      // a long page opened in the shell gets its lines' own rule back after it shows: keys typed
      // before that would be timed against blocks laid out another way
      await until('the page laid out by its own rule', () => !document.querySelector('.tiptap[data-spaces-collapsed]'));
      for (const where of ['start', 'end']) send(`typing-${page.words}-${where}`, await typeAt(where, order.typingSeconds, `${page.words}-${where}`));
    }
    send('session-done', {});
  } catch (error) {
    const shown = document.body.innerText.replace(/\s+/g, ' ').slice(0, 300);
    send('session-failed', { what: `${error.message} (the page shows: ${shown})` });
  }
}
