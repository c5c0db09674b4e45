// @vitest-environment jsdom
// The tour list and the tutorial player: marks in local storage, demos in a sandboxed frame.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import { defineComponent, h } from 'vue';
import { settings } from '../../services/settings';
import { useLayoutStore } from '../../stores/layout';
import AppTour from './AppTour.vue';
import InAppTutorial from './InAppTutorial.vue';

const DEMOS = ['https://demo.example/writing', 'https://demo.example/brainstorm', 'https://demo.example/outline', 'https://demo.example/prompts'];
const Both = defineComponent({ render: () => [h(AppTour), h(InAppTutorial)] });

let wrapper: VueWrapper | null = null;
let layout: ReturnType<typeof useLayoutStore>;

beforeEach(() => {
  document.body.innerHTML = '';
  window.localStorage.clear();
  const pinia = createPinia();
  setActivePinia(pinia);
  layout = useLayoutStore();
  settings.demoEmbedUrls = [...DEMOS];
  wrapper = mount(Both, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
});
afterEach(() => {
  wrapper?.unmount();
  settings.demoEmbedUrls = [];
  vi.restoreAllMocks();
});

const button = (label: string) =>
  [...document.querySelectorAll<HTMLElement>('.q-dialog .q-btn')].find((b) => b.textContent?.trim() === label);
const marked = () =>
  [...document.querySelectorAll('.tutorial-row')].map((row) => row.querySelector('.mdi-check') !== null);

async function openList() {
  layout.appTourOpened = true;
  await flushPromises();
  await vi.waitFor(() => expect(button('First steps')).toBeDefined());
}

describe('tour list', () => {
  it.each([
    ['Writing with AI', 2, DEMOS[0]],
    ['Brainstorming with AI', 3, DEMOS[1]],
    ['Outlining & Planning', 4, DEMOS[2]],
    ['Create AI Prompts', 5, DEMOS[3]],
  ])('"%s" marks tutorial %i at once and plays its demo in a sandboxed frame', async (label, n, address) => {
    await openList();
    button(label)!.click();
    await flushPromises();
    expect(window.localStorage.getItem(`tutorial_${n}_completed`)).toBe('true');
    expect(marked()[n - 1]).toBe(true);
    await vi.waitFor(() => expect(document.querySelector('iframe')).not.toBeNull());
    const frame = document.querySelector('iframe')!;
    expect(frame.getAttribute('src')).toBe(address);
    // scripts run in their own origin; no top navigation, no access to the app
    expect(frame.getAttribute('sandbox')?.split(/\s+/).sort()).toEqual(
      ['allow-forms', 'allow-popups', 'allow-presentation', 'allow-same-origin', 'allow-scripts'],
    );
    expect(frame.getAttribute('allow')).toBe('clipboard-write; fullscreen');
    expect(frame.getAttribute('loading')).toBe('lazy');
  });

  it('"First steps" closes the list and starts the guided tour, which reopens it when it ends', async () => {
    const openTutorial = vi.spyOn(layout, 'openTutorial').mockImplementation(() => undefined);
    await openList();
    button('First steps')!.click();
    await vi.waitFor(() => expect(button('First steps')).toBeUndefined());
    expect(window.localStorage.getItem('tutorial_1_completed')).toBe('true');
    const [code, onDone] = openTutorial.mock.calls[0];
    expect(code).toBe('project_created');
    onDone!();
    await flushPromises();
    await vi.waitFor(() => expect(button('First steps')).toBeDefined());
    expect(marked()).toEqual([true, false, false, false, false]);
  });

  it('"Show advanced... (0)" closes the list, which from then on says advanced tutorials are coming', async () => {
    await openList();
    button('Show advanced... (0)')!.click();
    await vi.waitFor(() => expect(button('First steps')).toBeUndefined());
    await openList();
    expect(document.body.textContent).toContain('Advanced tutorials are coming soon!');
    expect(button('Show advanced... (0)')).toBeUndefined();
  });
});

describe('tutorial player', () => {
  it.each([
    ['nothing configured', ''],
    ['a script address', 'javascript:parent.alert(1)'],
    ["the app's own origin", `${window.location.origin}/index.html`],
  ])('embeds no frame for %s', async (_label, address) => {
    layout.tutorialCode = address;
    layout.tutorialOpened = true;
    await flushPromises();
    await vi.waitFor(() => expect(document.body.textContent).toContain('This tutorial is not available here.'));
    expect(document.querySelector('iframe')).toBeNull();
  });
});
