// Helper of run.sh: measure.mjs <runs>. The shell through WebKitWebDriver, Chromium through
// playwright-core, both on dist/spa.
import { closeShellAndHome } from "../lib/shell-home.mjs";
import {
  makeHome,
  sleep,
  startShell,
} from "../../e2e/desktop/lib/shell-session.mjs";
import { launchChromium } from "../../e2e/lib/browser.ts";
import { serveStatic } from "../../e2e/lib/staticServer.ts";

const runs = Number(process.argv[2] ?? 3);
const BUDGET_STOP_MS = 200;
const BUDGET_RATIO = 2;

// In the page: builds the project, hands it to the "files" store's loading, and waits until it
// shows; a 5 ms timer keeps the longest stop of the page's thread from the hand-over until a second
// after it showed.
const PAGE_SCRIPT = `
  const [kind] = args;
  const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
  const files = pinia._s.get('files');
  const page = (id, title, content, order) =>
    ({ id, title, content, order, parentId: null, expanded: true, children: [] });
  const record = (name, pages) => ({
    projectName: name,
    projectId: crypto.randomUUID(),
    data: { projectId: null, projectName: name, projectType: 'story', projectSettings: { syncToCloud: false },
            variables: [], files: pages },
    userSettings: {},
  });
  const words = 'the harbour light turned over grey water while gulls waited on salt rails '.repeat(9);
  let project;
  let shows;
  if (kind === 'page') {
    // another project is open first, with its first page in the editor
    await files.loadProject(record('Small Harbour', [page(crypto.randomUUID(), 'Notes', '<p>a short page</p>', 0)]), false, false);
    await new Promise((r) => setTimeout(r, 1500));
    const paragraphs = [];
    for (let size = 0; size < 20 * 1024 * 1024; size += words.length + 7) paragraphs.push('<p>' + words + '</p>');
    paragraphs.push('<p>the long page ends here</p>');
    project = record('Long Harbour', [page(crypto.randomUUID(), 'Chapter 1', paragraphs.join(''), 0)]);
    // the last block only: reading the whole text of a 20 MB page every 20 ms would stop the page itself
    shows = () => (document.querySelector('.tiptap')?.lastElementChild?.textContent ?? '').includes('the long page ends here');
  } else if (kind === 'pages') {
    const pages = Array.from({ length: 10000 }, (_, i) => page(crypto.randomUUID(), 'Scene ' + (i + 1), '', i));
    project = record('Many Scenes', pages);
    // the tree may draw only the rows in view: it is scrolled to its end, where the last page shows
    shows = () => {
      const area = document.querySelector('#files .scroll');
      if (area) area.scrollTop = area.scrollHeight;
      return [...document.querySelectorAll('#files [data-file-id]')].some((r) => r.innerText.includes('Scene 10000'));
    };
  } else {
    const name = 'Harbour '.repeat(5 * 1024 * 1024 / 8);
    project = record(name, [page(crypto.randomUUID(), 'Chapter 1', '<p>short</p>', 0)]);
    // the left panel's header carries the name as its own text
    shows = () => files.projectName === name && [...document.querySelectorAll('.ellipsis')].some((e) => (e.firstChild?.nodeValue ?? '').startsWith('Harbour Harbour'));
  }
  let last = performance.now();
  let longestStop = 0;
  // the stops over 50 ms, where they began: which step of the loading held the page
  const stops = [];
  const timer = setInterval(() => {
    const now = performance.now();
    longestStop = Math.max(longestStop, now - last);
    if (now - last > 50) stops.push([last - started, now - last]);
    last = now;
  }, 5);
  const started = performance.now();
  last = started;
  await files.loadProject(project, false, false);
  while (!shows()) await new Promise((r) => setTimeout(r, 20));
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const took = performance.now() - started;
  await new Promise((r) => setTimeout(r, 1000));
  clearInterval(timer);
  return { took, longestStop, stops };
`;

// BENCH_CASES=name,pages,page picks cases by kind
const picked = (process.env.BENCH_CASES ?? "name,pages,page").split(",");
const cases = [
  { name: "a 5 MB project name", kind: "name" },
  { name: "10,000 visible pages", kind: "pages" },
  { name: "one 20 MB page, another project open", kind: "page" },
].filter((c) => picked.includes(c.kind));
// a page that holds its thread longer than the driver's answer may take is counted as never showing
const NEVER = { took: Infinity, longestStop: Infinity };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (v) => (Number.isFinite(v) ? `${Math.round(v)} ms` : "> 300 s");
// the layout shows behind the sign-in dialog; the application's start settles first
const settle = () => sleep(4000);

async function inShell(kind) {
  const home = makeHome();
  const shell = await startShell({ home });
  try {
    await shell.command("POST", "/timeouts", { script: 600000 });
    await settle();
    return await shell.executeAsync(PAGE_SCRIPT, [kind]).catch((error) => {
      console.log(
        `  the shell gave no answer (${error.cause?.code ?? error.message})`,
      );
      return NEVER;
    });
  } finally {
    await closeShellAndHome(shell, home);
  }
}

async function inChromium(url, kind) {
  const browser = await launchChromium();
  try {
    const tab = await browser.context.newPage();
    await tab.goto(url);
    await settle();
    return await tab.evaluate(
      `(async (args) => { ${PAGE_SCRIPT} })(${JSON.stringify([kind])})`,
    );
  } finally {
    await browser.close();
  }
}

const site = await serveStatic("dist/spa");
let met = true;
try {
  console.log(
    `case                                   shell: shows / longest stop   chromium: shows / longest stop   (median of ${runs})`,
  );
  for (const c of cases) {
    const shell = [];
    const chromium = [];
    for (let run = 0; run < runs; run++) {
      shell.push(await inShell(c.kind));
      chromium.push(await inChromium(site.url, c.kind));
    }
    const s = {
      took: median(shell.map((r) => r.took)),
      stop: median(shell.map((r) => r.longestStop)),
    };
    const k = {
      took: median(chromium.map((r) => r.took)),
      stop: median(chromium.map((r) => r.longestStop)),
    };
    const ratio = s.took / k.took;
    const within = s.stop <= BUDGET_STOP_MS && ratio <= BUDGET_RATIO;
    met &&= within;
    // each run too, in the order they ran (shell and Chromium taking turns): the machine may be shared
    const each = (list) => list.map((r) => `${ms(r.took)}/${ms(r.longestStop)}`).join(", ");
    console.log(`  runs: shell ${each(shell)}; chromium ${each(chromium)}`);
    // BENCH_STOPS=1: each run's stops over 50 ms as start+length, from the hand-over
    if (process.env.BENCH_STOPS === "1") {
      const stops = (list) => list.map((r) => (r.stops ?? []).map(([at, length]) => `${Math.round(at)}+${Math.round(length)}`).join(" ") || "-").join(" | ");
      console.log(`  stops: shell ${stops(shell)}; chromium ${stops(chromium)}`);
    }
    console.log(
      `${c.name.padEnd(38)} ${ms(s.took).padStart(9)} / ${ms(s.stop).padStart(8)}   ${ms(k.took).padStart(14)} / ${ms(k.stop).padStart(8)}   ${ratio.toFixed(2)}x ${within ? "within budget" : "OVER BUDGET"}`,
    );
  }
} finally {
  await site.stop();
}
console.log(
  `budget: no stop over ${BUDGET_STOP_MS} ms, at most ${BUDGET_RATIO}x Chromium's time; ${met ? "met" : "not met"}`,
);
