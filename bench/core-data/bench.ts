// Page tree and Markdown throughput, each printed against a plain JSON round trip of the same data.
import { performance } from 'node:perf_hooks';

// jsdom ships no type declarations; only its constructor is used.
const jsdomModule = 'jsdom';
const { JSDOM } = (await import(jsdomModule)) as { JSDOM: new (html: string) => { window: unknown } };

// The sanitiser needs a DOM, as in the browser.
(globalThis as { window?: unknown }).window = new JSDOM('').window;

const { buildNodeTree, createDocumentNode, flattenNodes, parseNodes, serializeNodes } = await import('../../ui/lib/pageTree');
const { checkProjectRecord, ProjectFileWriter } = await import('../../ui/lib/projectFile');
const { renderMarkdown, rewriteMisplacedPageLinks, setupMarkdownRenderer } = await import('../../ui/lib/conversions');
type ProjectFile = import('../../ui/lib/types').ProjectFile;
type ProjectRecord = import('../../ui/lib/types').ProjectRecord;

const PAGES = 10_000;
const MARKDOWN_BYTES = 100 * 1024;
const RUNS = 7;
// the tree rounds are interleaved with their JSON rounds; the first ones warm the code up
const TREE_WARM_UPS = 3;
const TREE_RUNS = 15;
// Budgets: tree work within this factor of the JSON round trip; Markdown to HTML in this many ms.
// Sanitising is printed apart: here it runs on jsdom, many times slower than a browser's DOM.
const TREE_FACTOR_BUDGET = 2;
const MARKDOWN_MS_BUDGET = 150;

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(run: () => void): number {
  const samples: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    run();
    samples.push(performance.now() - start);
  }
  return median(samples);
}

// run.sh starts node with --expose-gc
const collectGarbage = (globalThis as { gc?: () => void }).gc ?? (() => {});

interface Turns {
  /** Wall-clock milliseconds of each run. */
  wall: Record<string, number[]>;
  /** Milliseconds of processor time of each run (all of the process's threads, the collector's too). */
  cpu: Record<string, number[]>;
}

/**
 * Times of each run, taken in turns (the order rotating each round) so that a load on the machine
 * falls on all of them. On a shared machine the wall clock also counts the time other processes
 * held the core; the processor time does not. Each run starts on a collected heap, so that it does
 * not pay for the garbage of the run before it.
 */
function timeInTurns(runs: Record<string, () => void>): Turns {
  const names = Object.keys(runs);
  const turns: Turns = { wall: {}, cpu: {} };
  for (const name of names) [turns.wall[name], turns.cpu[name]] = [[], []];
  for (let round = 0; round < TREE_WARM_UPS + TREE_RUNS; round++) {
    for (let i = 0; i < names.length; i++) {
      const name = names[(round + i) % names.length];
      collectGarbage();
      const cpu = process.cpuUsage();
      const start = performance.now();
      runs[name]();
      const wall = performance.now() - start;
      const used = process.cpuUsage(cpu);
      if (round < TREE_WARM_UPS) continue;
      turns.wall[name].push(wall);
      turns.cpu[name].push((used.user + used.system) / 1000);
    }
  }
  return turns;
}

// A seeded pseudo-random tree: each page hangs below an earlier page or at the root.
let seed = 42;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const flat = Array.from({ length: PAGES }, (_, i) => {
  const page = createDocumentNode(`Page ${i}`);
  page.content = `<p>${'Lorem ipsum dolor sit amet, consectetur adipiscing elit. '.repeat(4)}</p>`;
  page.order = Math.floor(random() * 50);
  page.parentId = i > 10 && random() < 0.9 ? `id-${Math.floor(random() * i)}` : null;
  page.id = `id-${i}`;
  return page;
});
const projectRecord = (files: ProjectFile[]): ProjectRecord => ({
  projectName: 'Bench',
  projectId: 'bench-1',
  data: { etag: 'e1', projectId: 'bench-1', projectName: 'Bench', projectSettings: { syncToCloud: false }, projectType: 'story', files, variables: [{ title: 'WritingStyle', value: 'Plain.' }] },
  userSettings: { etag: 'e2', prompts: [] } as unknown as ProjectRecord['userSettings'],
});
// the project file as the app writes it: pages in the tree's pre-order
const fileText = serializeNodes(projectRecord(flattenNodes(buildNodeTree(JSON.parse(JSON.stringify(flat, (k, v) => (k === 'children' ? undefined : v)))))));

/** Opening a project record as the app does: parse, check the record, rebuild the tree. */
function load(): { files: ProjectFile[]; roots: ProjectFile[] } {
  const record = checkProjectRecord(parseNodes(fileText));
  const files = (record.data.files ?? []) as ProjectFile[];
  return { files, roots: buildNodeTree(files) };
}
/** Opening the project file as the app does: the record, and the writer takes each page's bytes from the file's text. */
function loadFile(): { roots: ProjectFile[]; writer: InstanceType<typeof ProjectFileWriter> } {
  const { files, roots } = load();
  const writer = new ProjectFileWriter();
  writer.adopt(fileText, files);
  return { roots, writer };
}
/** The first save after opening the file. */
const saveToFile = ({ roots, writer }: ReturnType<typeof loadFile>) => writer.serialize(projectRecord([]), flattenNodes(roots));
/** The body of a project upload to the cloud. */
const uploadBody = ({ roots }: ReturnType<typeof load>) => serializeNodes(projectRecord(flattenNodes(roots)));

// what is timed must give the file back unchanged
const decoded = new TextDecoder().decode(saveToFile(loadFile()));
if (decoded !== fileText || uploadBody(load()) !== fileText) {
  console.log('the saved project differs from the file it was opened from');
  process.exit(1);
}

const tree = timeInTurns({
  file: () => void saveToFile(loadFile()),
  cloud: () => void uploadBody(load()),
  json: () => void JSON.stringify(JSON.parse(fileText), null, 2),
});

const block = [
  '## Chapter heading',
  '',
  'Some *emphasis*, **strong** text, `code`, a [link](https://example.com) and a [page](0123abcd-4567-89ef-abcd-0123456789ab).',
  '',
  '- one item',
  '- two items',
  '',
  '```prose',
  'A proposed paragraph.',
  '```',
  '',
].join('\n');
const markdown = block.repeat(Math.ceil(MARKDOWN_BYTES / block.length)).slice(0, MARKDOWN_BYTES);
const markdownText = JSON.stringify({ markdown });

const markdownMs = time(() => {
  setupMarkdownRenderer().render(rewriteMisplacedPageLinks(markdown));
});
const withSanitisingMs = time(() => {
  renderMarkdown(markdown);
});
const jsonMarkdownMs = time(() => {
  JSON.stringify(JSON.parse(markdownText));
});

const kb = (new TextEncoder().encode(fileText).length / 1024).toFixed(0);
const treeFactors: number[] = [];
console.log(`project of ${PAGES} pages, file ${kb} KB; medians of ${TREE_RUNS} interleaved runs after ${TREE_WARM_UPS} warm-ups`);
for (const [name, what] of [
  ['file', 'open the file (parse, check, build the tree, keep the pages\' bytes) + first save to it (UTF-8)'],
  ['cloud', 'open + upload body (serializeNodes of the record)'],
] as const) {
  const factor = median(tree.cpu[name]) / median(tree.cpu.json);
  treeFactors.push(factor);
  // the spread: each round's time against the JSON round trip of the same round
  const rounds = tree.cpu[name].map((t, i) => t / tree.cpu.json[i]).sort((a, b) => a - b);
  console.log(`${what}: ${median(tree.cpu[name]).toFixed(1)} ms processor time, ${median(tree.wall[name]).toFixed(1)} ms wall clock`);
  console.log(
    `  factor ${factor.toFixed(2)} (rounds ${rounds[0].toFixed(2)}–${rounds[rounds.length - 1].toFixed(2)}; wall clock ${(median(tree.wall[name]) / median(tree.wall.json)).toFixed(2)}), budget ${TREE_FACTOR_BUDGET}`,
  );
}
console.log(`  JSON.parse + JSON.stringify of the same file: ${median(tree.cpu.json).toFixed(1)} ms processor time, ${median(tree.wall.json).toFixed(1)} ms wall clock`);
console.log(`renderMarkdown, ${MARKDOWN_BYTES / 1024} KB, Markdown to HTML: ${markdownMs.toFixed(1)} ms (budget ${MARKDOWN_MS_BUDGET} ms)`);
console.log(`  with sanitising on jsdom: ${withSanitisingMs.toFixed(1)} ms`);
console.log(`  JSON.parse + JSON.stringify of the same text: ${jsonMarkdownMs.toFixed(2)} ms`);

const over = treeFactors.some((factor) => factor > TREE_FACTOR_BUDGET) || markdownMs > MARKDOWN_MS_BUDGET;
if (over) console.log('over budget');
process.exit(over ? 1 : 0);
