/**
 * Builds a style description in the shape prompts expect: bold-headed guidance paragraphs,
 * the narrative placeholders, then a fenced sample passage.
 */
export function composeStyleValue(guidance: ReadonlyArray<readonly [string, string]>, sample: readonly string[]): string {
  return [
    ...guidance.map(([heading, text]) => `**${heading}**: ${text}`),
    '$NarrativePOV $NarrativeTense',
    '=====',
    'Example snippets:',
    ...sample,
    '=====',
  ].join('\n\n');
}
