// The state both AI menus of one editor share: the quick-command boxes, the last quick command's
// stream and record, and the Word Finder's suggestions.
import { reactive } from 'vue';
import { contextSelectedText } from '../../lib/prompt/context';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import {
  answeredRecord,
  promptInEffect,
  QUICK_INSERT_ROLE,
  QUICK_SELECTION_ROLE,
  rolePrompts,
  type MenuPrompts,
} from './aiMenuPrompts';
import { findWords, type WordFinderTexts } from './wordFinder';

/** "insert" is the cursor menu's quick command, "selection" the selection menu's. */
export type QuickKind = 'insert' | 'selection';

export const quickRole = (kind: QuickKind) => (kind === 'insert' ? QUICK_INSERT_ROLE : QUICK_SELECTION_ROLE);

export interface QuickBox {
  open: boolean;
  text: string;
}

export interface AiMenuState {
  boxes: Record<QuickKind, QuickBox>;
  chosen: Record<QuickKind, string | null>;
  running: boolean;
  streamedText: string;
  record: PromptResultRecord | null;
  wordFinderBusy: boolean;
  suggestions: string[];
}

export function createAiMenuState(deps: { prompts: () => MenuPrompts; texts: WordFinderTexts }) {
  const state = reactive<AiMenuState>({
    boxes: { insert: { open: false, text: '' }, selection: { open: false, text: '' } },
    chosen: { insert: null, selection: null },
    running: false,
    streamedText: '',
    record: null,
    wordFinderBusy: false,
    suggestions: [],
  });

  function closeBoxes(): void {
    state.boxes.insert.open = false;
    state.boxes.selection.open = false;
  }

  function quickPrompts(kind: QuickKind) {
    return rolePrompts(deps.prompts(), quickRole(kind));
  }

  function quickPrompt(kind: QuickKind) {
    return promptInEffect(state.chosen[kind], quickPrompts(kind));
  }

  /** Runs what was typed in a box; a command typed while another runs is dropped. */
  async function runQuickCommand(kind: QuickKind, command: string): Promise<void> {
    const box = state.boxes[kind];
    box.open = false;
    box.text = '';
    if (state.running) return;
    const prompt = quickPrompt(kind);
    if (!prompt) return;
    state.running = true;
    const request: PromptRequest = {
      prompt,
      text: command,
      clear: false,
      forceBypassMoreParameters: true,
      silent: true,
      onOutput: (text) => {
        state.streamedText = text;
      },
    };
    if (kind === 'selection') request.userInputs = [{ ...contextSelectedText }];
    try {
      // the card of an earlier command stays until this one has its answer
      state.record = answeredRecord(await deps.prompts().runPrompt(request));
    } catch (error) {
      console.error('[QuickCommand]', error);
      state.record = null;
    } finally {
      state.running = false;
    }
  }

  function clearOutput(): void {
    state.record = null;
    state.streamedText = '';
  }

  async function searchWords(more: boolean): Promise<void> {
    if (state.wordFinderBusy) return;
    state.wordFinderBusy = true;
    const shown = [...state.suggestions];
    if (!more) state.suggestions = [];
    try {
      state.suggestions = await findWords(shown, more, { prompts: deps.prompts(), texts: deps.texts });
    } finally {
      state.wordFinderBusy = false;
    }
  }

  return { state, closeBoxes, quickPrompts, quickPrompt, runQuickCommand, clearOutput, searchWords };
}

export type AiMenus = ReturnType<typeof createAiMenuState>;
