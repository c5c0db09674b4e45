// A 4,000-token answer streamed in one-token chunks from the LM Studio stand-in: the main thread's
// busy time per token through the run pipeline (result record, Markdown render per frame, onOutput)
// against a bare read of the same stream with the same client, in the same run.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { performance } from 'node:perf_hooks';
import { modelSketch, promptSketch } from '../../ui/test-support/records';

const jsdomModule = 'jsdom';
const { JSDOM } = (await import(jsdomModule)) as { JSDOM: new (html: string) => { window: unknown } };
// The sanitiser of the Markdown renderer needs a DOM, as in the browser.
(globalThis as { window?: unknown }).window = new JSDOM('').window;

const OpenAI = (await import('openai')).default;
const { reactive } = await import('vue');
const { renderMarkdown, computeWordDiff, setupMarkdownRenderer, rewriteMisplacedPageLinks } = await import('../../ui/lib/conversions');
const markdownIt = setupMarkdownRenderer();
// Markdown to HTML as the renderer does it, without the sanitiser (which runs on jsdom here).
const toHtml = (t: string) => markdownIt.render(rewriteMisplacedPageLinks(t));
const { plainTextTools } = await import('../../ui/lib/prompt/textTools');
const { createPromptsState } = await import('../../ui/stores/prompts/state');
const { createPromptRunActions } = await import('../../ui/stores/prompts/run');
const { pushLastPrompt } = await import('../../ui/services/engines/requestConsole');
const { TOKENS, scriptAnswer: scriptAnswerOn } = await import('./answer');

const RUNS = 3;
const FACTOR_BUDGET = 3;
const FRAME_MS_BUDGET = 16;

const server = spawn(process.execPath, ['--import', 'tsx', 'bench/streaming/server.ts'], { stdio: ['ignore', 'pipe', 'inherit'] });
const { lmStudioUrl } = JSON.parse(await new Promise<string>((resolve) => createInterface({ input: server.stdout! }).once('line', resolve)));

const scriptAnswer = () => scriptAnswerOn(lmStudioUrl);

/** Busy time of this thread (ms) while `work` runs, from the event loop's own accounting. */
async function busy(work: () => Promise<void>): Promise<number> {
  const before = performance.eventLoopUtilization();
  await work();
  return performance.eventLoopUtilization(before).active;
}

async function bareRead(): Promise<number> {
  await scriptAnswer();
  return busy(async () => {
    const client = new OpenAI({ apiKey: 'not-needed', baseURL: `${lmStudioUrl}/v1`, maxRetries: 1 });
    const stream = await client.chat.completions.create({ model: 'local', messages: [{ role: 'user', content: 'Go' }], stream: true });
    let text = '';
    for await (const chunk of stream) text += chunk.choices[0]?.delta?.content ?? '';
    if (text.length < TOKENS) throw new Error('short answer');
  });
}

type Renderer = (t: string) => string;
const frames: Record<'html' | 'sanitised', number[]> = { html: [], sanitised: [] };

async function pipelineRead(kind: 'html' | 'sanitised'): Promise<number> {
  const renderer: Renderer = kind === 'html' ? toHtml : renderMarkdown;
  await scriptAnswer();
  const state = reactive(createPromptsState());
  const model = modelSketch({ id: 'lm', modelName: 'local', type: 'lmstudio', enabled: true, downloaded: true, args: { url: lmStudioUrl + '/' }, defaultMaxTokens: 8000 });
  const run = createPromptRunActions(state, { getModel: () => model, getPromptById: () => null }, () => ({
    engine: {
      urls: { cloudApiBaseUrl: '', openAiBaseUrl: '', groqBaseUrl: '', openRouterBaseUrl: '' },
      keyForEngine: async () => null,
      modelKey: async () => null,
      getIdToken: async () => null,
      isGuest: () => false,
      notify: (n) => console.log(n.message),
      openApiKeysSettings: () => undefined,
      pushLastPrompt: (e) => pushLastPrompt(state.lastPrompts as never, e),
      countTokens: async () => 0,
      toPromptText: (t) => t,
      dialogLanguages: () => ({}),
      openPromptUiDialog: () => undefined,
      generateImage: async () => [],
      generateImageAtUrl: async () => null,
    },
    tools: plainTextTools,
    project: () => ({ selectedFile: null, variables: [], contextTypes: [], getFile: () => null, getContextText: () => '', getContextSummary: () => '', fileName: () => '' }),
    editor: () => null,
    openPageHasText: () => false,
    selectedMarkdown: () => '',
    documentMarkdown: () => '',
    computeWordDiff,
    renderMarkdown: (t) => {
      const start = performance.now();
      const html = renderer(t);
      frames[kind].push(performance.now() - start);
      return html;
    },
    // a display refreshing at 60 Hz
    requestFrame: (cb) => void setTimeout(cb, 16),
    runAgents: async () => undefined,
    confirmProjectAgent: () => undefined,
    tokenCounts: async () => ({ tokens: 0, words: 0 }),
    followSelection: () => null,
    setVariable: () => false,
    layout: {
      ctrlDown: () => false,
      notifyNewPrompt: () => undefined,
      notifyNewAnalysis: () => undefined,
      notifyNewBrainstorming: () => undefined,
      notifyNewSuggest: () => undefined,
      openPromptActionDialog: () => undefined,
    },
  }));
  let seen = 0;
  return busy(async () => {
    const result = await run.promptMultiple({
      prompt: promptSketch({ id: 'p', modelId: 'lm', promptType: 'general', overrideSystemPrompt: true, systemPrompt: 'S', userPrompt: 'Go' }),
      text: 'Go',
      onOutput: (_t, piece) => {
        if (piece) seen++;
      },
    });
    if (!result || seen < TOKENS - 1) throw new Error(`pipeline delivered ${seen} pieces`);
  });
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const bare: number[] = [];
const piped: Record<'html' | 'sanitised', number[]> = { html: [], sanitised: [] };
try {
  // warm up every path
  await bareRead();
  await pipelineRead('html');
  await pipelineRead('sanitised');
  frames.html.length = 0;
  frames.sanitised.length = 0;
  for (let i = 0; i < RUNS; i++) {
    bare.push(await bareRead());
    piped.html.push(await pipelineRead('html'));
    piped.sanitised.push(await pipelineRead('sanitised'));
  }
} finally {
  server.kill('SIGTERM');
}

const perToken = (ms: number) => (ms / TOKENS) * 1000;
const bareUs = perToken(median(bare));
console.log(`${TOKENS} tokens in one-token chunks, median of ${RUNS} runs; main-thread busy time per token`);
console.log(`  bare read with the client: ${bareUs.toFixed(1)} µs`);
let over = false;
for (const kind of ['html', 'sanitised'] as const) {
  const us = perToken(median(piped[kind]));
  const factor = us / bareUs;
  const list = [...frames[kind]].sort((a, b) => a - b);
  const longest = list[list.length - 1] ?? 0;
  const label = kind === 'html' ? 'run pipeline, Markdown to HTML' : 'run pipeline, with sanitising on jsdom';
  console.log(`  ${label}: ${us.toFixed(1)} µs (factor ${factor.toFixed(2)}, budget ${FACTOR_BUDGET})`);
  console.log(
    `    ${list.length} frames rendered, median ${median(list).toFixed(2)} ms, longest ${longest.toFixed(1)} ms (budget ${FRAME_MS_BUDGET} ms), over budget: ${list.filter((f) => f > FRAME_MS_BUDGET).length}`,
  );
  // jsdom's DOM is many times slower than a browser's, so only the first figure is held to the budget.
  if (kind === 'html') over = factor > FACTOR_BUDGET || longest > FRAME_MS_BUDGET;
}
if (over) console.log('over budget');
process.exit(over ? 1 : 0);
