// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { autocompletion, CompletionContext, currentCompletions, startCompletion, type Completion, type CompletionResult } from '@codemirror/autocomplete';
import { completionEntries, insertedText, placeholderSource } from './codeEditorCompletion';

const inputs = { parameters: [{ name: 'Style', hint: 'How it reads' }], variables: [{ title: 'Tone' }] };

function complete(doc: string, explicit = false, given = inputs) {
  const state = EditorState.create({ doc, selection: { anchor: doc.length } });
  const result = placeholderSource(() => given)(new CompletionContext(state, doc.length, explicit)) as CompletionResult | null;
  return { state, result };
}

function choose(doc: string, label: string): string {
  const { state, result } = complete(doc, true);
  const view = new EditorView({ state });
  const option = result!.options.find((o) => (o.displayLabel ?? o.label) === label) as Completion;
  (option.apply as (v: EditorView, c: Completion, from: number, to: number) => void)(view, option, result!.from, doc.length);
  const text = view.state.doc.toString();
  view.destroy();
  return text;
}

describe('placeholder completion', () => {
  it('lists fixed entries, then parameters, then variables', () => {
    const entries = completionEntries(inputs);
    expect(entries.slice(0, 2).map((e) => e.label)).toEqual(['$input', '$context']);
    expect(entries.slice(-2)).toEqual([
      { label: 'Style', apply: '$Style', type: 'variable', info: 'How it reads', detail: '' },
      { label: 'Tone', apply: '$Tone', type: 'variable', info: '', detail: 'variable' },
    ]);
    expect(completionEntries({ variables: [{ title: 'Tone' }] }).map((e) => e.label)).not.toContain('Style');
  });

  it.each([
    ['Say $text2', '$text2000Before', 'Say $text2000Before'],
    ['Say $text2', '$input', 'Say $input'],
    ['Say $sel', '$selection', 'Say $selection'],
    ['Say Sty', 'Style', 'Say $Style'],
    ['Say $To', 'Tone', 'Say $Tone'],
    ['Say To', 'Tone', 'Say $Tone'],
  ])('%s + %s gives %s', (doc, label, text) => {
    expect(choose(doc, label)).toBe(text);
  });

  // what the editor's own matching keeps of the offer, as the list shows it
  async function listed(doc: string): Promise<string[]> {
    const view = new EditorView({
      state: EditorState.create({ doc, selection: { anchor: doc.length }, extensions: autocompletion({ override: [placeholderSource(() => inputs)] }) }),
    });
    startCompletion(view);
    await vi.waitFor(() => expect(currentCompletions(view.state).length).toBeGreaterThan(0));
    const shown = currentCompletions(view.state).map((c) => c.displayLabel ?? c.label);
    view.destroy();
    return shown;
  }

  it.each([
    ['Say $s', ['$selection']],
    ['Say $t', ['$text', '$textBefore', '$textAfter', 'Tone']],
    ['Say $In', ['$input']],
  ])('lists for %s the entries that begin with its letters', async (doc, expected) => {
    expect(await listed(doc)).toEqual(expect.arrayContaining(expected));
  });

  it('offers nothing on an empty word unless asked, and everything when asked', () => {
    expect(complete('Say ').result).toBeNull();
    expect(complete('Say ', true).result!.options).toHaveLength(completionEntries(inputs).length);
  });

  it('keeps a dollar sign before the word', () => {
    expect(insertedText({ apply: 'selection' }, '$')).toBe('selection');
    expect(insertedText({ apply: '$Tone' }, ' ')).toBe('$Tone');
  });
});
