// Follow-up questions: the generator prompt filled from the result, and its JSON answer read back.
export interface FollowUpQuestion {
  title: string;
  followUp: string;
}

const REPLACE_USER_PROMPT = '$$$replaceUserPrompt$$$';
const PLACEHOLDERS = /\$template_systemPrompt|\$template_aiReply|\$previousFollowups/g;

/** The generator's template with the result's system prompt, answer and earlier questions. */
export function followUpRequestText(
  template: string,
  systemPrompt: string,
  aiReply: string,
  previous: FollowUpQuestion[] | null | undefined,
): string {
  const earlier = previous?.length
    ? '\n\n(These follow up questions have already been provided to the user, come up with new ones: ' +
      JSON.stringify(previous, null, 2) +
      ')'
    : '';
  const values: Record<string, string> = {
    $template_systemPrompt: systemPrompt,
    $template_aiReply: aiReply,
    $previousFollowups: earlier,
  };
  // one pass, so that nothing substituted is read as a placeholder again
  return template.replace(PLACEHOLDERS, (name) => values[name]) + REPLACE_USER_PROMPT;
}

const FENCE_MARK = /```(json)?/g;

/** The questions of one answer, or null when it is not a JSON list of questions. */
export function parseFollowUps(answer: string | null | undefined): FollowUpQuestion[] | null {
  try {
    const parsed: unknown = JSON.parse((answer ?? '').replace(FENCE_MARK, '').trim());
    if (!Array.isArray(parsed)) return null;
    return parsed
      .filter((q): q is Record<string, unknown> => !!q && typeof q === 'object')
      .map((q) => ({ title: String(q.title ?? ''), followUp: String(q.followUp ?? '') }));
  } catch (error) {
    console.error('[PromptResult] Follow-up questions are not JSON:', error);
    return null;
  }
}
