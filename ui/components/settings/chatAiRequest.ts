// The conversation of the chat-assisted text input: each request sends the text as it stands with
// the writer's wish, and the model's answer becomes a proposal the writer may take.
import type { EnginePrompt, PromptRequest, PromptResultRecord, TextMessage } from '../../lib/prompt/records';
import { computeWordDiff, htmlToPlainText, stripSurroundingQuotes } from '../../lib/conversions';

export interface ChatAiSession {
  conversation: TextMessage[];
  proposal: string;
  request: string;
  busy: boolean;
  aiColumnShown: boolean;
  /** the running request's controller, so leaving the editor can end it */
  abortController: AbortController | null;
}

export interface ChatAiPorts {
  hasModel(id: string | undefined): boolean;
  promptInternalSimple(request: PromptRequest): Promise<PromptResultRecord | undefined>;
  /** tells the writer that a request failed (not called when it was aborted) */
  reportFailure(error: unknown): void;
}

export function newChatAiSession(): ChatAiSession {
  return { conversation: [], proposal: '', request: '', busy: false, aiColumnShown: false, abortController: null };
}

export const NO_RESPONSE = 'No response from AI';

/** The user turn: the text as it stands and what the writer asks of it. */
export function changeRequestMessage(currentText: string, request: string): string {
  return `## Current Text\n${currentText === '' ? '(empty)' : currentText}\n\n## Requested Change\n${request}`;
}

function answerOf(result: PromptResultRecord | undefined): string | null | undefined {
  const response = result?.completionResponse as { choices?: { message?: { content?: string | null } }[] } | undefined;
  if (!response) throw new Error(NO_RESPONSE);
  return response.choices?.[0]?.message?.content;
}

/** Sends the session's request about the current text; the answer becomes the proposal. */
export async function sendChatAiRequest(
  session: ChatAiSession,
  currentText: string,
  prompt: EnginePrompt | null | undefined,
  ports: ChatAiPorts,
): Promise<void> {
  const asked = session.request.trim();
  if (!asked || !prompt || session.busy || !ports.hasModel(prompt.modelId)) return;
  session.busy = true;
  session.aiColumnShown = true;
  const abortController = new AbortController();
  session.abortController = abortController;
  try {
    if (session.conversation.length === 0) session.conversation.push({ type: 'system', text: prompt.systemPrompt ?? '' });
    session.conversation.push({ type: 'user', text: changeRequestMessage(currentText, asked) });
    const result = await ports.promptInternalSimple({
      prompt,
      text: null,
      contextTypes: [],
      agentMessages: session.conversation.map((m) => ({ ...m })),
      agentMessagesOnly: true,
      silent: true,
      abortController,
    });
    const content = answerOf(result);
    if (content) {
      const proposal = stripSurroundingQuotes(htmlToPlainText(content, true) ?? '');
      session.proposal = proposal;
      session.conversation.push({ type: 'assistant', text: proposal });
    }
    session.request = '';
  } catch (error) {
    console.error('Error processing AI request:', error);
    if (!abortController.signal.aborted) ports.reportFailure(error);
  } finally {
    session.busy = false;
    if (session.abortController === abortController) session.abortController = null;
  }
}

/** Takes the proposal as the new text and ends the conversation; the next request starts afresh. */
export function takeProposal(session: ChatAiSession): string {
  const text = session.proposal;
  session.aiColumnShown = false;
  session.conversation = [];
  session.proposal = '';
  return text;
}

export interface ProposalPiece {
  text: string;
  added: boolean;
}

/** The proposal against the current text: kept and added words; removed ones are left out. */
export function proposalPieces(currentText: string, proposal: string): ProposalPiece[] {
  return computeWordDiff(currentText, proposal)
    .filter((part) => !part.removed)
    .map((part) => ({ text: part.value, added: !!part.added }));
}
