// Page tree and Markdown throughput, each printed against a plain JSON round trip of the same data.
import { performance } from 'node:perf_hooks';

// jsdom ships no type declarations; only its constructor is used.
const jsdomModule = 'jsdom';
const { JSDOM } = (await import(jsdomModule)) as { JSDOM: new (html: string) => { window: unknown } };

// The sanitiser needs a DOM, as in the browser.
(globalThis as { window?: unknown }).window = new JSDOM('').window;

const { buildNodeTree, createDocumentNode, flattenNodes, serializeNodes } = await import('../../ui/lib/pageTree');
const { renderMarkdown, rewriteMisplacedPageLinks, setupMarkdownRenderer } = await import('../../ui/lib/conversions');

const PAGES = 10_000;
const MARKDOWN_BYTES = 100 * 1024;
const RUNS = 7;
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
const flatText = JSON.stringify(flat, (k, v) => (k === 'children' ? undefined : v));

const treeMs = time(() => {
  const roots = buildNodeTree(JSON.parse(flatText));
  serializeNodes(flattenNodes(roots));
});
const jsonTreeMs = time(() => {
  JSON.stringify(JSON.parse(flatText), null, 2);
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

const treeFactor = treeMs / jsonTreeMs;
console.log(`buildNodeTree + serializeNodes, ${PAGES} pages: ${treeMs.toFixed(1)} ms`);
console.log(`  JSON.parse + JSON.stringify of the same list: ${jsonTreeMs.toFixed(1)} ms (factor ${treeFactor.toFixed(2)}, budget ${TREE_FACTOR_BUDGET})`);
console.log(`renderMarkdown, ${MARKDOWN_BYTES / 1024} KB, Markdown to HTML: ${markdownMs.toFixed(1)} ms (budget ${MARKDOWN_MS_BUDGET} ms)`);
console.log(`  with sanitising on jsdom: ${withSanitisingMs.toFixed(1)} ms`);
console.log(`  JSON.parse + JSON.stringify of the same text: ${jsonMarkdownMs.toFixed(2)} ms`);

const over = treeFactor > TREE_FACTOR_BUDGET || markdownMs > MARKDOWN_MS_BUDGET;
if (over) console.log('over budget');
process.exit(over ? 1 : 0);
