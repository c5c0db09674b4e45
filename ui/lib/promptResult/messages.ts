// The conversations a card sends on: replies, re-runs on a selection, and hand-offs to the agent chat.
import type { TextMessage } from '../prompt/records';

/** Earlier turns, the answer as the assistant's turn, then the writer's message. */
export function conversationWith(earlier: TextMessage[] | null | undefined, answer: string, message: string): TextMessage[] {
  return [...(earlier ?? []), { type: 'assistant', text: answer }, { type: 'user', text: message }];
}

export type HandOffKind = 'discuss' | 'implement' | 'custom';

/** The agent chat message for a whole result. */
export function resultHandOffMessage(kind: HandOffKind, body: string, custom = ''): string {
  const head = kind === 'discuss' ? "Let's discuss this:" : kind === 'implement' ? 'Implement this:' : custom;
  return head + '\n\n' + body;
}

export interface IdeaText {
  text: string;
  children?: IdeaText[];
}

/** The agent chat message for one idea, with its child ideas as related ones. */
export function ideaHandOffMessage(kind: HandOffKind, idea: IdeaText, custom = ''): string {
  let message =
    kind === 'discuss'
      ? "Let's discuss this idea:\n\n" + idea.text
      : kind === 'implement'
        ? 'Implement this idea:\n\n' + idea.text
        : custom + '\n\nIdea:\n' + idea.text;
  if (idea.children?.length) {
    message += '\n\nRelated Ideas:';
    for (const child of idea.children) message += '\n- ' + child.text;
  }
  return message;
}

/** The body sent for a whole result: the shown text, else the answer. */
export function handOffBody(shownPlain: string | null | undefined, text: string | null | undefined, originalText: string | null | undefined): string {
  return shownPlain || text || originalText || '';
}
