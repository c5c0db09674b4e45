// What a result card does: insert, copy, reply, re-run and generate follow-up questions.
// Every run goes through the "prompts" store; the card changes only its own display fields.
import { ref, type ComputedRef, type Ref } from 'vue';
import { Notify } from 'quasar';
import { usePromptsStore } from '../../stores/prompts';
import { useLayoutStore } from '../../stores/layout';
import { useFilesStore } from '../../stores/files';
import { currentEditor } from '../../stores/editor';
import { copyTextToClipboard } from '../../services/shell';
import { htmlToPlainText, htmlToPromptText, renderMarkdown } from '../../lib/conversions';
import { answerText } from '../../lib/promptResult/display';
import { coversWholeBlocks, insertionHtml } from '../../lib/promptResult/insert';
import { conversationWith } from '../../lib/promptResult/messages';
import { followUpRequestText, parseFollowUps, type FollowUpQuestion } from '../../lib/promptResult/followUps';
import type { ConstructedPrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import type { ProjectVariable } from '../../lib/types';
import { followedRange } from '../../lib/runSelection';
import { uploadResultImage } from './promptResultImages';

export const FOLLOW_UP_ROLE = 'Prompt Follow-Up Generator';

export interface CardOptions {
  record: () => PromptResultRecord;
  inline: () => boolean;
  formatted: Ref<boolean> | ComputedRef<boolean>;
  insertTarget: () => ((text: string) => void) | undefined;
  insertFunc: () => ((record: PromptResultRecord) => void) | undefined;
  emitClose: () => void;
  emitInserted: () => void;
  emitReplaceSelf: (record: PromptResultRecord) => void;
}

const positive = (message: string) => Notify.create({ message, type: 'positive', position: 'top-right', timeout: 1000 });

type RunOutcome = PromptResultRecord | ConstructedPrompt | null | undefined;

export function usePromptResultActions(options: CardOptions) {
  const prompts = usePromptsStore();
  const layout = useLayoutStore();
  const files = useFilesStore();
  const inserting = ref(false);
  const busy = ref(false);

  const record = () => options.record();
  const isImage = () => record().type === 'image' && (record().images?.length ?? 0) > 0;

  async function insert(): Promise<void> {
    inserting.value = true;
    try {
      const r = record();
      const target = options.insertTarget();
      if (target) {
        target(options.formatted.value ? renderMarkdown(r.originalText || r.text) : answerText(r));
        options.emitClose();
        options.emitInserted();
        return;
      }
      const func = options.insertFunc();
      if (func) {
        func(r);
        options.emitClose();
        options.emitInserted();
        return;
      }
      const editor = currentEditor();
      if (!editor) return;
      let image: { type: 'image'; attrs: { src: string } } | null = null;
      if (isImage()) {
        const src = await uploadResultImage(r.images![0]);
        if (!src) return;
        image = { type: 'image', attrs: { src } };
      }
      // the passage the run was made on, wherever the cursor is now; else the selection
      const { from, to } = followedRange(editor, r.request?.runSelection) ?? editor.state.selection;
      const $from = editor.state.doc.resolve(from);
      const $to = editor.state.doc.resolve(to);
      const whole = coversWholeBlocks({ fromOffset: $from.parentOffset, toOffset: $to.parentOffset, toBlockSize: $to.parent.content.size });
      const content = image ?? insertionHtml(r, options.formatted.value, whole);
      let chain = editor.chain();
      if (from !== to) chain = chain.focus().deleteRange({ from, to });
      chain.insertContentAt(from, content, { updateSelection: false, parseOptions: { preserveWhitespace: true } }).run();
      options.emitInserted();
    } finally {
      inserting.value = false;
    }
  }

  /** The answer for the clipboard and variables: never the diff markup. */
  const copiedText = () => htmlToPromptText(answerText(record()));

  async function copy(): Promise<void> {
    try {
      await copyTextToClipboard(copiedText());
      positive('Copied to clipboard');
    } catch (error) {
      console.error('[PromptResult] Copy failed:', error);
      Notify.create({ message: 'Could not copy to the clipboard', type: 'negative', position: 'top-right' });
    }
  }

  function copyToVariable(variable: ProjectVariable): void {
    variable.value = copiedText();
    positive('Copied to ' + variable.title);
  }

  async function copyToCoverImage(): Promise<void> {
    const page = files.selectedFile;
    if (!page || !isImage()) return;
    const src = await uploadResultImage(record().images![0]);
    if (!src) return;
    page.imageUrl = src;
    files.setDirty(page);
  }

  /** The answer as the assistant's turn of a follow-up conversation, as the model said it. */
  const assistantTurn = () => {
    const r = record();
    if (r.request?.prompt?.promptStyle === 'mermaid') return r.text;
    return htmlToPlainText(htmlToPromptText(answerText(r))) ?? '';
  };

  /** Runs a follow-up: silently in place for an inline card, else as a new card below. */
  async function runFollowUp(request: PromptRequest): Promise<void> {
    if (options.inline()) {
      busy.value = true;
      try {
        request.silent = true;
        const next = (await prompts.runPrompt(request)) as RunOutcome;
        if (next && 'request' in next) options.emitReplaceSelf(next);
      } finally {
        busy.value = false;
      }
      return;
    }
    record().collapsed = true;
    await prompts.runPrompt(request);
  }

  async function reply(message: string): Promise<void> {
    if (!message.trim()) return;
    const r = record();
    const copyOf = prompts.clonePromptRequest(r.request, false);
    copyOf.appendMessages = conversationWith(r.appendMessages, assistantTurn(), message);
    copyOf.forceBypassMoreParameters = true;
    copyOf.clear = false;
    await runFollowUp(copyOf);
  }

  async function bubbleRerun(instruction: string, selected: string): Promise<void> {
    const r = record();
    const request: PromptRequest = {
      prompt: r.prompt,
      text: r.input ?? '',
      clear: false,
      inline: true,
      appendMessages: conversationWith(r.appendMessages, assistantTurn(), instruction + ': ' + selected),
      forceBypassMoreParameters: true,
      runSelection: r.request?.runSelection ?? null,
    } as PromptRequest;
    await runFollowUp(request);
  }

  async function promptAgain(event: MouseEvent | KeyboardEvent | null, change: { temperature?: number; modelId?: string } = {}) {
    const r = record();
    const copyOf = prompts.clonePromptRequest(r.request, false);
    copyOf.appendMessages = r.appendMessages ? [...r.appendMessages] : null;
    copyOf.executedTextMessages = r.executedTextMessages ? [...r.executedTextMessages] : null;
    if (change.temperature !== undefined) copyOf.forceTemperature = change.temperature;
    if (change.modelId) copyOf.forceModelId = change.modelId;
    if (event?.ctrlKey) {
      copyOf.previewOnly = false;
      await prompts.promptAgain(copyOf);
      return;
    }
    copyOf.previewOnly = true;
    const constructed = (await prompts.promptAgain(copyOf)) as (ConstructedPrompt & { isRegenerating?: boolean }) | null | undefined;
    if (!constructed) return;
    // the run from the preview adds its card to this result page
    constructed.isRegenerating = true;
    prompts.currentPromptConfirmationRequest = copyOf;
    layout.promptPreview = constructed;
    layout.promptPreviewShown = true;
  }

  function stop(): void {
    prompts.stopPrompt(record());
    prompts.finishPromptResult(record());
  }

  async function generateFollowUps(): Promise<void> {
    const r = record();
    const ids = prompts.getPredefinedPromptId(FOLLOW_UP_ROLE);
    const systemPrompt = r.prompt?.systemPrompt;
    if (!ids.length || !systemPrompt) return;
    busy.value = true;
    try {
      let all: FollowUpQuestion[] | null = null;
      for (const id of ids) {
        const generator = prompts.getPromptById(id);
        if (!generator) continue;
        const previous = r.followUpQuestions as FollowUpQuestion[] | null | undefined;
        const text = followUpRequestText(generator.userPrompt ?? '', systemPrompt, r.originalText ?? '', previous);
        const answer = (await prompts.runPrompt({
          prompt: generator,
          text,
          silent: true,
          clear: false,
          forceBypassMoreParameters: true,
        })) as RunOutcome;
        const parsed = answer && 'originalText' in answer ? parseFollowUps(answer.originalText) : null;
        if (parsed) all = [...(all ?? []), ...parsed];
      }
      r.followUpQuestions = all;
    } finally {
      busy.value = false;
    }
  }

  function askFollowUp(question: FollowUpQuestion) {
    return prompts.runPromptResultAction(record(), { type: 'Reply', typeParameter: question.followUp });
  }

  return {
    inserting,
    busy,
    insert,
    copy,
    copyToVariable,
    copyToCoverImage,
    reply,
    bubbleRerun,
    promptAgain,
    stop,
    generateFollowUps,
    askFollowUp,
    assistantTurn,
  };
}
