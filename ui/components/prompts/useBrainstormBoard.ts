// The brainstorm board's calls. Each call streams into a buffer of its own and counts itself in
// flight: the board is busy until the last call ends, and one idea's answer never mixes into another's.
import { computed, ref } from 'vue';
import { usePromptsStore } from '../../stores/prompts';
import { htmlToPlainText } from '../../lib/text/html';
import { clonePromptRequest } from '../../lib/prompt/request';
import type { PromptRequest, PromptResultRecord, TextMessage } from '../../lib/prompt/records';
import {
  DEFAULT_SEPARATOR,
  appendNewIdeas,
  boardResultText,
  boardVariables,
  brainstormSetting,
  defaultColumnCount,
  fillTemplates,
  ideaBlock,
  ideaSummary,
  parseIdeaTexts,
  prepareBoard,
  refillFromOutput,
  replaceAll,
  type BrainstormChild,
  type BrainstormIdea,
  type BrainstormUiData,
  type BrainstormViewMode,
} from '../../lib/brainstorm/board';

type BoardRecord = PromptResultRecord & { uiData?: unknown };

export function useBrainstormBoard(record: () => BoardRecord) {
  const prompts = usePromptsStore();
  const inFlight = ref(0);
  const busy = computed(() => inFlight.value > 0);
  const focus = ref('');
  const viewMode = ref<BrainstormViewMode>('grid');

  function board(): BrainstormUiData {
    const data = prepareBoard(record(), { columns: defaultColumnCount(window.innerWidth), viewMode: viewMode.value });
    viewMode.value = data.viewMode;
    return data;
  }

  const separator = () => (record().prompt as { resultsSeparator?: string }).resultsSeparator || DEFAULT_SEPARATOR;

  function refreshText() {
    const text = boardResultText(board().ideas);
    record().originalText = text;
    record().text = text;
  }

  /** The request of every board call, its templates filled against `ideas`. */
  function boardRequest(ideas: readonly BrainstormIdea[], messages: TextMessage[] = []): PromptRequest {
    const rec = record();
    const data = board();
    const request = clonePromptRequest(rec.request);
    Object.assign(request, { silent: true, previewOnly: false, clear: false, forceBypassMoreParameters: true, executeCustomPromptUi: true });
    const system = rec.prompt.systemPrompt ?? '';
    const user = rec.prompt.userPrompt ?? '';
    data.variables ??= boardVariables(system, user, request.parametersValue ?? []);
    const filled = fillTemplates(system, user, data.variables, ideaSummary(ideas));
    request.systemPrompt = filled.systemPrompt;
    request.userPrompt = filled.userPrompt;
    request.parametersValue = (request.parametersValue ?? []).map((p) =>
      p.name in filled.parameterValues ? { ...p, value: filled.parameterValues[p.name] } : p,
    );
    if (messages.length) request.appendMessages = messages;
    return request;
  }

  /** Runs one call, handing every output to `onText`; the board stays busy until the last call ends. */
  async function call(request: PromptRequest, onText: (text: string) => void): Promise<string> {
    inFlight.value++;
    let last = '';
    request.onOutput = (text) => {
      last = text ?? '';
      onText(last);
    };
    try {
      await prompts.runPrompt(request);
    } finally {
      inFlight.value--;
    }
    return last;
  }

  async function generate(replace = false) {
    const data = board();
    const request = boardRequest(data.ideas);
    const wanted = focus.value.trim();
    if (wanted) request.userPrompt = (request.userPrompt ?? '') + '\nMore specific focus: ' + wanted + '.';
    const batchId = Date.now();
    const pending: BrainstormIdea[] = [];
    data.pendingNewIdeas = pending;
    try {
      await call(request, (text) => refillFromOutput(pending, text, separator(), (t) => ({ text: t })));
    } catch (error) {
      console.error('[Brainstorm]', error);
    }
    if (replace) data.ideas.splice(0);
    appendNewIdeas(
      data,
      pending.map((p) => p.text),
      batchId,
    );
    if (data.pendingNewIdeas === pending) data.pendingNewIdeas = [];
    refreshText();
    focus.value = '';
  }

  function ideaMessages(idea: BrainstormIdea, template: string, withDetails: boolean): TextMessage[] {
    const summary = htmlToPlainText(ideaSummary(board().ideas, withDetails)) ?? '';
    return [
      { type: 'assistant', text: summary },
      { type: 'user', text: replaceAll(template, '$Idea', ideaBlock(idea)) },
    ];
  }

  async function onIdea(idea: BrainstormIdea, run: () => Promise<void>) {
    idea.generating = true;
    try {
      await run();
    } catch (error) {
      console.error('[Brainstorm]', error);
    } finally {
      idea.generating = false;
      refreshText();
    }
  }

  const settings = () => record().prompt.settings as Record<string, unknown> | undefined;

  function expand(idea: BrainstormIdea) {
    return onIdea(idea, async () => {
      idea.descriptionAppend = '';
      const request = boardRequest([], ideaMessages(idea, brainstormSetting(settings(), 'brainstorm_expandPromptMessage'), false));
      const text = await call(request, (t) => (idea.descriptionAppend = t));
      if (text) idea.description = idea.description ? idea.description + '\n\n' + text : text;
      idea.descriptionAppend = '';
    });
  }

  function related(idea: BrainstormIdea) {
    return onIdea(idea, async () => {
      const temp: BrainstormChild[] = [];
      idea.tempChildren = temp;
      const messages = ideaMessages(idea, brainstormSetting(settings(), 'brainstorm_subIdeasMessage'), false);
      await call(boardRequest(idea.children ?? [], messages), (t) => refillFromOutput(temp, t, separator(), (text) => ({ text })));
      const children = (idea.children ??= []);
      for (const child of temp) if (!children.some((c) => c.text === child.text)) children.push(child);
      idea.tempChildren = [];
    });
  }

  function similar(idea: BrainstormIdea) {
    return onIdea(idea, async () => {
      const batchId = Date.now();
      const messages = ideaMessages(idea, brainstormSetting(settings(), 'brainstorm_similarIdeasMessage'), true);
      const text = await call(boardRequest(idea.children ?? [], messages), () => undefined);
      appendNewIdeas(board(), parseIdeaTexts(text, separator()), batchId);
    });
  }

  function reply(idea: BrainstormIdea, message: string) {
    return onIdea(idea, async () => {
      idea.replyEnabled = false;
      const earlier = [...(idea.conversation ?? [])];
      (idea.conversation ??= []).push({ role: 'user', text: message, timestamp: new Date().toISOString() });
      const messages: TextMessage[] = [
        { type: 'assistant', text: ideaBlock(idea) },
        ...earlier.map((m) => ({ type: m.role, text: m.text })),
        { type: 'user', text: replaceAll(brainstormSetting(settings(), 'brainstorm_replyMessage'), '$Message', message) },
      ];
      const text = await call(boardRequest([], messages), () => undefined);
      idea.conversation.push({ role: 'assistant', text, timestamp: new Date().toISOString() });
    });
  }

  async function expandLiked() {
    for (const idea of [...board().likedIdeas]) {
      await expand(idea);
      await related(idea);
    }
  }

  return { busy, inFlight, focus, viewMode, board, refreshText, generate, expand, related, similar, reply, expandLiked };
}
