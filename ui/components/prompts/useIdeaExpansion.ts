// Expanding one brainstorm idea: a silent run whose answer becomes the idea's children.
import { usePromptsStore } from '../../stores/prompts';
import { splitIdeas, type IdeaEntry } from '../../lib/promptResult/ideas';
import { conversationWith } from '../../lib/promptResult/messages';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';

export function useIdeaExpansion(record: () => PromptResultRecord, assistantTurn: () => string) {
  const prompts = usePromptsStore();

  async function expandIdea(instruction: string, idea: IdeaEntry): Promise<void> {
    if (!instruction) return;
    const r = record();
    idea.progressText = '';
    idea.loading = true;
    try {
      const result = (await prompts.runPrompt({
        prompt: r.prompt,
        text: r.input ?? '',
        clear: false,
        appendMessages: conversationWith(r.appendMessages, assistantTurn(), instruction + ': ' + idea.text),
        forceBypassMoreParameters: true,
        silent: true,
        forceShowContextSelection: false,
        onOutput: (text) => {
          idea.progressText = text;
        },
      } as PromptRequest)) as PromptResultRecord | null | undefined;
      const text = result && 'text' in result ? result.text : '';
      if (text) idea.children = [...(idea.children ?? []), ...splitIdeas(text, (r.prompt as { resultsSeparator?: string } | undefined)?.resultsSeparator)];
    } finally {
      idea.loading = false;
    }
  }

  return { expandIdea };
}
