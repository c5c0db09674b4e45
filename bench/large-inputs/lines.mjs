// Probe (run.sh with BENCH_PROBE=lines): what one step of a long page costs to lay out in the
// shell and in Chromium, by what is in its lines. Blocks like the long page's are added to a box
// beside the editor, a step at a time, under each rule below; the median time of the forced layout
// per step is printed. PROBE_STEPS, PROBE_BLOCKS (a step's blocks), PROBE_WHERE=shell,chromium.
// In Chromium the editor's classes also bring the rule that lets blocks off screen skip layout.
import { closeShellAndHome } from "../lib/shell-home.mjs";
import { makeHome, sleep, startShell } from "../../e2e/desktop/lib/shell-session.mjs";
import { launchChromium } from "../../e2e/lib/browser.ts";
import { serveStatic } from "../../e2e/lib/staticServer.ts";

const PROBE = `
  const [variants, steps, perStep] = args;
  const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
  const files = pinia._s.get('files');
  const page = (id, title, content, order) => ({ id, title, content, order, parentId: null, expanded: true, children: [] });
  await files.loadProject({ projectName: 'P', projectId: crypto.randomUUID(), userSettings: {},
    data: { projectId: null, projectName: 'P', projectType: 'story', projectSettings: { syncToCloud: false }, variables: [],
            files: [page(crypto.randomUUID(), 'Notes', '<p>a short page</p>', 0)] } }, false, false);
  await new Promise((r) => setTimeout(r, 1500));
  const editorP = document.querySelector('.tiptap p');
  const cs = getComputedStyle(editorP);
  const font = 'font-family:' + cs.fontFamily + ';font-size:' + cs.fontSize + ';line-height:' + cs.lineHeight + ';';
  const width = document.querySelector('.tiptap').clientWidth - 48;
  await document.fonts.ready;
  const words = 'the harbour light turned over grey water while gulls waited on salt rails '.repeat(9);
  const out = {};
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  for (const [name, css, cls, attrs] of variants) {
    const box = document.createElement('div');
    box.className = cls || '';
    for (const [k, v] of Object.entries(attrs || {})) box.setAttribute(k, v);
    box.style.cssText = 'position:fixed;left:0;top:0;height:600px;overflow:hidden;contain:size layout;z-index:-1;width:' + width + 'px;' + font + css;
    document.body.append(box);
    const times = [];
    for (let s = 0; s < steps; s++) {
      const frag = document.createDocumentFragment();
      for (let i = 0; i < perStep; i++) { const p = document.createElement('p'); p.style.cssText = 'text-indent:40px;margin:0 0 10px'; p.textContent = words; frag.append(p); }
      const t0 = performance.now();
      box.append(frag);
      void box.lastChild.offsetTop;
      times.push(performance.now() - t0);
      await frame();
    }
    box.remove();
    times.sort((a, b) => a - b);
    out[name] = Math.round(times[times.length >> 1] * 10) / 10;
    await frame();
  }
  return { font, width, out };
`;

// [name, style of the box, its class, its attributes]
const variants = [
  ["normal", ""],
  ["pre-wrap", "white-space:pre-wrap"],
  ["break-spaces (the editor's)", "white-space:break-spaces;"],
  ["pre (no wrapping)", "white-space:pre"],
  ["preserve-breaks", "white-space-collapse:preserve-breaks"],
  ["normal, overflow-wrap break-word", "overflow-wrap:break-word"],
  ["normal, ligatures off", "font-variant-ligatures:none;font-feature-settings:'liga' 0"],
  ["break-spaces, ligatures off", "white-space:break-spaces;font-variant-ligatures:none;font-feature-settings:'liga' 0"],
  ["break-spaces, kerning none", "white-space:break-spaces;font-kerning:none"],
  ["break-spaces, optimizeSpeed", "white-space:break-spaces;text-rendering:optimizeSpeed"],
  ["break-spaces, sans-serif", "white-space:break-spaces;font-family:sans-serif"],
  ["normal, sans-serif", "font-family:sans-serif"],
  ["normal, editable", "", "", { contenteditable: "true" }],
  ["normal, editable, spellcheck", "", "", { contenteditable: "true", spellcheck: "true" }],
  ["the editor's classes, editable", "", "ProseMirror tiptap", { contenteditable: "true", spellcheck: "false" }],
  ["the editor's classes, spaces collapsed", "white-space-collapse:collapse", "ProseMirror tiptap", { contenteditable: "true", spellcheck: "false" }],
];
const steps = Number(process.env.PROBE_STEPS ?? 15);
const perStep = Number(process.env.PROBE_BLOCKS ?? 48);
const where = (process.env.PROBE_WHERE ?? "shell,chromium").split(",");

const print = (who, r) => {
  console.log(`${who}: ${r.font} width ${r.width}px, ${perStep} blocks a step, median of ${steps} steps`);
  for (const [name] of variants) { const v = r.out[name], k = name; console.log(`  ${k.padEnd(42)} ${String(v).padStart(7)} ms`); }
};

if (where.includes("shell")) {
  const home = makeHome();
  const shell = await startShell({ home });
  try {
    await shell.command("POST", "/timeouts", { script: 600000 });
    await sleep(4000);
    print("shell", await shell.executeAsync(PROBE, [variants, steps, perStep]));
  } finally {
    await closeShellAndHome(shell, home);
  }
}
if (where.includes("chromium")) {
  const site = await serveStatic("dist/spa");
  const browser = await launchChromium();
  try {
    const tab = await browser.context.newPage();
    await tab.goto(site.url);
    await sleep(4000);
    print("chromium", await tab.evaluate(`(async (args) => { ${PROBE} })(${JSON.stringify([variants, steps, perStep])})`));
  } finally {
    await browser.close();
    await site.stop();
  }
}
