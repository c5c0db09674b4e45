// The result card alone in a page, fed by the real run pipeline from the LM Studio stand-in,
// beside a bare read of the same stream with the same client. The bench drives both.
import { computed, createApp, h, nextTick } from 'vue';
import { createPinia } from 'pinia';
import { Notify, Quasar } from 'quasar';
import PromptResult from '../../../ui/components/prompts/PromptResult.vue';
import { usePromptsStore } from '../../../ui/stores/prompts';
import type { PromptResultRecord } from '../../../ui/lib/prompt/records';
import '../../../ui/css/app.scss';
import { promptSketch } from '../../../ui/test-support/records';

const lmStudioUrl = new URLSearchParams(location.search).get('lm') ?? '';

const pinia = createPinia();
const app = createApp({
  setup() {
    const prompts = usePromptsStore();
    const shown = computed(() => {
      const tab = prompts.tabData[1];
      const page = tab?.promptResultsHistory[tab.promptResultsIndex] as PromptResultRecord[] | undefined;
      return page?.[page.length - 1] ?? null;
    });
    return () => (shown.value ? h(PromptResult, { promptResult: shown.value, allowRegenerate: true }) : null);
  },
});
app.use(pinia);
app.use(Quasar, { plugins: { Notify } });
app.mount('#app');

const prompts = usePromptsStore();
prompts.models.push({
  id: 'lm',
  name: 'Local',
  modelName: 'local',
  type: 'lmstudio',
  enabled: true,
  downloaded: true,
  args: { url: lmStudioUrl + '/' },
  defaultMaxTokens: 8000,
} as never);

const frames = () => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));

// loaded as the app loads it (dynamically), before any read is timed
const openAiModule = import('openai');

async function bare(): Promise<number> {
  const { default: OpenAI } = await openAiModule;
  const client = new OpenAI({ apiKey: 'not-needed', baseURL: `${lmStudioUrl}/v1`, maxRetries: 1, dangerouslyAllowBrowser: true });
  const stream = await client.chat.completions.create({ model: 'local', messages: [{ role: 'user', content: 'Go' }], stream: true });
  let text = '';
  for await (const chunk of stream) text += chunk.choices[0]?.delta?.content ?? '';
  return text.length;
}

/** Streams into a card and answers the length of the text the card shows at the end. */
async function reset(): Promise<void> {
  prompts.clearPromptHistory(1);
  await nextTick();
  await frames();
}

async function card(style: 'general' | 'change'): Promise<number> {
  await prompts.promptMultiple({
    prompt: promptSketch({
      id: 'bench',
      title: 'Bench',
      modelId: 'lm',
      promptType: style === 'change' ? 'selection' : 'general',
      promptStyle: style,
      overrideSystemPrompt: true,
      systemPrompt: 'S',
      userPrompt: 'Go',
    }),
    text: 'Go',
    clear: true,
  });
  await frames();
  return document.querySelector('.prompt-result-body')?.textContent?.length ?? 0;
}

Object.assign(window, { benchBare: bare, benchCard: card, benchReset: reset, benchReady: true });
