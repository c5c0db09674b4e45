// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { createPrompt } from '../../lib/records/prompts';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import { installShortcuts } from './shortcuts';

let remove: (() => void) | null = null;
let editor: HTMLElement;
let outside: HTMLElement;

beforeEach(() => {
  setActivePinia(createPinia());
  document.body.innerHTML = '<div class="tiptap" tabindex="0"></div><input class="elsewhere" />';
  editor = document.querySelector('.tiptap')!;
  outside = document.querySelector('.elsewhere')!;
  remove = installShortcuts();
});
afterEach(() => remove?.());

function press(target: HTMLElement, code: string, mods: { alt?: boolean; shift?: boolean; altLetGoFirst?: boolean }) {
  target.focus();
  const init = { code, key: code.replace('Digit', '').replace('Key', '').toLowerCase(), altKey: !!mods.alt, shiftKey: !!mods.shift, bubbles: true, cancelable: true };
  const down = new KeyboardEvent('keydown', init);
  target.dispatchEvent(down);
  target.dispatchEvent(new KeyboardEvent('keyup', mods.altLetGoFirst ? { ...init, altKey: false } : init));
  return down;
}

function setUp(shortcutsEnabled = true) {
  const prompts = usePromptsStore();
  const titled = (title: string, keyboardShortcut: number | null) => ({
    ...createPrompt('m', { promptName: title, promptType: 'selection' }),
    settings: { keyboardShortcut },
  });
  prompts.prompts = [titled('None', null), titled('One', 1), titled('Zero', 0), titled('Second one', 1)];
  prompts.keyboardShortcutsEnabled = shortcutsEnabled;
  const runPrompt = vi.spyOn(prompts, 'runPrompt').mockReturnValue(undefined as never);
  return runPrompt;
}

describe('Alt+digit shortcuts', () => {
  it('Alt+P opens the prompt selector and closes it again, also when Alt is let go first', () => {
    setUp();
    const layout = useLayoutStore();
    press(outside, 'KeyP', { alt: true, altLetGoFirst: true });
    expect(layout.showPromptSelectorDialog).toBe(true);
    press(editor, 'KeyP', { alt: true });
    expect(layout.showPromptSelectorDialog).toBe(false);
  });

  it.each([
    { keys: 'Alt+1 in the editor', at: 'editor', code: 'Digit1', shift: false, enabled: true, ran: { title: 'One', bypass: false } },
    { keys: 'Alt+0 in the editor', at: 'editor', code: 'Digit0', shift: false, enabled: true, ran: { title: 'Zero', bypass: false } },
    { keys: 'Shift+Alt+1 in the editor', at: 'editor', code: 'Digit1', shift: true, enabled: true, ran: { title: 'One', bypass: true } },
    { keys: 'Shift+Alt+1 with shortcuts off', at: 'editor', code: 'Digit1', shift: true, enabled: false, ran: null },
    { keys: 'Alt+3 with nothing assigned', at: 'editor', code: 'Digit3', shift: false, enabled: true, ran: null },
    { keys: 'Alt+1 outside the editor', at: 'outside', code: 'Digit1', shift: false, enabled: true, ran: null },
    // the digit's release comes after Alt's
    { keys: 'Alt+1 with Alt let go first', at: 'editor', code: 'Digit1', shift: false, altLetGoFirst: true, enabled: true, ran: { title: 'One', bypass: false } },
  ])('$keys', ({ at, code, shift, enabled, ran, altLetGoFirst }) => {
    const runPrompt = setUp(enabled);
    const down = press(at === 'editor' ? editor : outside, code, { alt: true, shift, altLetGoFirst });
    // the browser's own Alt+digit action never happens
    expect(down.defaultPrevented).toBe(true);
    if (!ran) {
      expect(runPrompt).not.toHaveBeenCalled();
      return;
    }
    expect(runPrompt).toHaveBeenCalledTimes(1);
    const [request] = runPrompt.mock.calls[0] as [{ prompt: { title: string }; text: string; forceBypassMoreParameters: boolean }];
    expect([request.prompt.title, request.forceBypassMoreParameters, request.text]).toEqual([ran.title, ran.bypass, '']);
  });
});
