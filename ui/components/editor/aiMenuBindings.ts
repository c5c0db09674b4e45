// The AI menus bound to the application: the store "prompts" and the live editor's readers.
import { getActivePinia } from 'pinia';
import type { TextMessage } from '../../lib/prompt/records';
import { usePromptsStore } from '../../stores/prompts';
import {
  blocksToChatMessages,
  currentEditor,
  getDocumentMarkdown,
  getSelectedText,
  getSelectedTextWithContext,
  splitIntoRootBlocks,
} from '../../stores/editor';
import { runChosenPrompt, type ChoiceTexts, type MenuPrompts, type PendingProposal, type PromptChoice } from './aiMenuPrompts';
import type { WordFinderTexts } from './wordFinder';

export const menuPrompts = (): MenuPrompts => usePromptsStore();

/** The selection as chat turns: paragraphs are the assistant's, blockquotes the writer's. */
export function selectionChatMessages(): TextMessage[] | null {
  const editor = currentEditor();
  if (!editor || editor.state.selection.empty) return null;
  const { from, to } = editor.state.selection;
  return blocksToChatMessages(splitIntoRootBlocks(editor.state.doc, { from, to }, '\n\n', '\n'));
}

export const liveChoiceTexts: ChoiceTexts = {
  selectedText: getSelectedText,
  documentMarkdown: getDocumentMarkdown,
  selectionChatMessages,
};

export const liveWordFinderTexts: WordFinderTexts = {
  textAround: () => getSelectedTextWithContext(300, 300, '...'),
  selectedText: getSelectedText,
};

/** Runs a prompt picked in one of the editor's prompt selectors. */
export function runPromptFromEditor(choice: PromptChoice): unknown {
  return runChosenPrompt(choice, {
    prompts: menuPrompts(),
    texts: liveChoiceTexts,
    focusEditor: () => currentEditor()?.commands.focus(),
  });
}

interface AgentProposalState {
  confirmationWidgetData?: PendingProposal | null;
  projectAgentUserAborted?: boolean;
}

/** The project agents' pending proposal, read from their store once it exists. */
export function pendingAgentProposal(): { proposal: PendingProposal | null; stopped: boolean } {
  const agent = getActivePinia()?.state.value['ai-agent'] as AgentProposalState | undefined;
  return { proposal: agent?.confirmationWidgetData ?? null, stopped: agent?.projectAgentUserAborted === true };
}
