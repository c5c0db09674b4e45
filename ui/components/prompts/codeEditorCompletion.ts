// Completion of "$" placeholders in template editors: the fixed placeholders, then the prompt's
// parameters, then the project variables; CodeMirror filters and ranks them against the typed word.
import type { Completion, CompletionContext, CompletionResult, CompletionSource } from '@codemirror/autocomplete';
import { placeholderCompletions, type PlaceholderCompletion } from './runDialogModel';

export interface CompletionInputs {
  parameters?: readonly { name: string; hint?: unknown }[] | null;
  variables: readonly { title: string }[];
}

export function completionEntries(inputs: CompletionInputs): PlaceholderCompletion[] {
  // a saved list may hold an entry that is no parameter; it offers nothing
  const named = (inputs.parameters ?? []).filter((p) => p !== null && typeof p === 'object' && typeof p.name === 'string');
  const parameters = named.map((p) => ({
    label: p.name,
    apply: '$' + p.name,
    type: 'variable',
    info: typeof p.hint === 'string' ? p.hint : '',
    detail: '',
  }));
  const variables = inputs.variables.map((v) => ({ label: v.title, apply: '$' + v.title, type: 'variable', info: '', detail: 'variable' }));
  return [...placeholderCompletions, ...parameters, ...variables];
}

/**
 * The text an entry puts in place of the typed word. A dollar sign already typed before the word is
 * kept and not doubled: typing "$To" and choosing Tone gives "$Tone".
 */
export function insertedText(entry: Pick<PlaceholderCompletion, 'apply'>, textBeforeWord: string): string {
  const name = entry.apply.startsWith('$') ? entry.apply.slice(1) : entry.apply;
  return textBeforeWord.endsWith('$') ? name : '$' + name;
}

// The editor matches a single typed letter only at the start of a label, so a fixed entry is matched
// by its name without the "$" (the word typed after a "$" holds no "$"), and shown and sorted with it.
const matchedName = (label: string) => (label.startsWith('$') ? label.slice(1) : label);

function toCompletion(entry: PlaceholderCompletion): Completion {
  const label = matchedName(entry.label);
  return {
    label,
    displayLabel: label === entry.label ? undefined : entry.label,
    sortText: entry.label,
    type: entry.type,
    info: entry.info || undefined,
    detail: entry.detail || undefined,
    apply: (view, _completion, from, to) => {
      const before = view.state.sliceDoc(Math.max(0, from - 1), from);
      const insert = insertedText(entry, before);
      view.dispatch({ changes: { from, to, insert }, selection: { anchor: from + insert.length }, userEvent: 'input.complete' });
    },
  };
}

export function placeholderSource(inputs: () => CompletionInputs): CompletionSource {
  return (context: CompletionContext): CompletionResult | null => {
    const word = context.matchBefore(/\w*/);
    if (!word || (word.from === word.to && !context.explicit)) return null;
    return {
      from: word.from,
      options: completionEntries(inputs()).map(toCompletion),
      validFor: /^\w*$/,
      // the matched letters, moved past the "$" of the shown label
      getMatch: (completion, matched) => (matched ?? []).map((at) => at + (completion.displayLabel ? 1 : 0)),
    };
  };
}
