// The main layout's keyboard shortcuts. Each acts when its combination is released; those marked
// "in the editor" only while the page editor has the focus.
import { getSelectedText, useEditorStore } from '../../stores/editor';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import { requestOf, selectionOrDocument } from '../prompts/runChoice';

function inEditor(): boolean {
  return !!(document.activeElement as HTMLElement | null)?.classList?.contains('tiptap');
}

export async function runPromptByShortcut(n: number, bypass = false): Promise<void> {
  const shortcut = (value: unknown) => value !== null && value !== undefined && value !== '' && Number(value) === n;
  const prompt = usePromptsStore().prompts.find((p) => shortcut(p.settings?.keyboardShortcut));
  if (!prompt) return;
  await usePromptsStore().runPrompt({ ...requestOf({ prompt }, selectionOrDocument()), forceBypassMoreParameters: bypass });
}

/** Which digit a key event carries, from its physical key so that Alt combinations still read. */
function digitOf(event: KeyboardEvent): number | null {
  const match = /^Digit([0-9])$/.exec(event.code) ?? /^([0-9])$/.exec(event.key);
  return match ? Number(match[1]) : null;
}

interface Modifiers {
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
}

const MODIFIER_KEYS = new Set(['Alt', 'Control', 'Shift', 'Meta', 'AltGraph']);
// The modifiers each key went down with: a writer who lets go of Alt a moment before the digit
// still pressed Alt+digit.
const heldWith = new Map<string, Modifiers>();
const keyId = (event: KeyboardEvent) => event.code || event.key;

function modifiersAtRelease(event: KeyboardEvent): Modifiers {
  const down = heldWith.get(keyId(event));
  heldWith.delete(keyId(event));
  return {
    altKey: event.altKey || !!down?.altKey,
    ctrlKey: event.ctrlKey || !!down?.ctrlKey,
    shiftKey: event.shiftKey || !!down?.shiftKey,
  };
}

export function shortcutKeyDown(event: KeyboardEvent): void {
  if (!MODIFIER_KEYS.has(event.key)) {
    heldWith.set(keyId(event), { altKey: event.altKey, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey });
  }
  const editor = useEditorStore();
  const key = event.key.toLowerCase();
  const suppress =
    (event.key === 'Tab' && !!editor.autoCompleteText) ||
    (event.altKey && digitOf(event) !== null) ||
    (event.altKey && (key === 'p' || event.code === 'KeyP')) ||
    (event.ctrlKey && key === 'k');
  if (suppress) event.preventDefault();
}

export function shortcutKeyUp(event: KeyboardEvent): void {
  const layout = useLayoutStore();
  const editor = useEditorStore();
  const key = event.key.toLowerCase();
  const digit = digitOf(event);
  const held = modifiersAtRelease(event);

  if (held.ctrlKey && event.code === 'Space' && inEditor()) {
    console.log('ctrlSpace pressed');
    if (getSelectedText()) {
      const prompts = usePromptsStore();
      prompts.analysisEnabled = true;
      layout.currentRightMenuView = 'analysis';
      layout.setAnalysisTriggered(false);
      void prompts.promptSelectionAnalysisPrompts(true, true);
    }
  } else if (event.key === 'Tab' && inEditor()) {
    editor.confirmAutocompleteText();
  } else if (held.ctrlKey && key === 'k') {
    layout.searchOpen = !layout.searchOpen;
  } else if (held.altKey && digit !== null && inEditor()) {
    if (!held.shiftKey) void runPromptByShortcut(digit);
    else if (usePromptsStore().keyboardShortcutsEnabled) void runPromptByShortcut(digit, true);
  } else if (held.altKey && (key === 'p' || event.code === 'KeyP')) {
    if (layout.showPromptSelectorDialog) layout.closePromptSelectorDialog();
    else layout.openPromptSelectorDialog();
  }
}

export function installShortcuts(): () => void {
  window.addEventListener('keydown', shortcutKeyDown);
  window.addEventListener('keyup', shortcutKeyUp);
  return () => {
    window.removeEventListener('keydown', shortcutKeyDown);
    window.removeEventListener('keyup', shortcutKeyUp);
  };
}
