// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Dialog, Quasar } from 'quasar';
import { askSaveConflict } from './saveConflict';

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

function app() {
  wrapper = mount(defineComponent(() => () => h('div')), { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog } }]] } });
}

const choices = () => [...document.querySelectorAll<HTMLElement>('.q-dialog .q-item')];

describe('the save conflict dialog', () => {
  it('names the page and the three ways out', async () => {
    app();
    void askSaveConflict('Chapter 3');
    await flushPromises();
    const dialog = document.querySelector('.q-dialog')!;
    expect(dialog.textContent).toContain('Save conflict');
    expect(dialog.textContent).toContain('"Chapter 3" was changed on another device or in another tab');
    expect(choices().map((c) => c.querySelector('.q-item__label')?.textContent)).toEqual(['Keep mine', 'Take theirs', 'Decide later']);
    expect(choices()[1].textContent).toContain('my text is kept as the new page "Chapter 3 (my version)"');
  });

  it.each([
    ['Keep mine', 'mine'],
    ['Take theirs', 'theirs'],
    ['Decide later', 'later'],
  ])('answers %s with %s and closes', async (label, choice) => {
    app();
    const answer = askSaveConflict('Chapter 3');
    await flushPromises();
    choices()
      .find((c) => c.querySelector('.q-item__label')?.textContent === label)!
      .click();
    await expect(answer).resolves.toBe(choice);
    await vi.waitFor(() => expect(document.querySelector('.q-dialog')).toBeNull());
  });
});
