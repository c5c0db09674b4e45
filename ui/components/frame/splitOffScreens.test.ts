// @vitest-environment jsdom
/* eslint-disable vue/one-component-per-file -- each case makes the small screens it needs */
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { QInput, Quasar } from 'quasar';
import { createApp, defineAsyncComponent, defineComponent, h, nextTick, onMounted, onUnmounted, ref } from 'vue';
import { useLayoutStore } from '../../stores/layout';
import { useFilesStore } from '../../stores/files';
import { AppSettings, rehearse, warmSplitOffScreens, whenAPageIsOpen } from './splitOffScreens';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
  // the settings' tabs watch their size
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  wrapper?.unmount();
  vi.unstubAllGlobals();
});

it('shows a warmed screen on its first opening without waiting for its module again', async () => {
  await warmSplitOffScreens([AppSettings]);
  const open = ref(false);
  wrapper = mount(() => (open.value ? h(AppSettings) : null), { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  useLayoutStore().setSettingsOpen(true);
  open.value = true;
  // the update that opens it, and the dialog's own showing that follows it
  await nextTick();
  await nextTick();
  expect(document.querySelector('.q-dialog')?.textContent).toContain('Project Settings');
});

describe('a screen rendered ahead of its first use', () => {
  it('runs its setup and is taken down, leaving the page and its focus as they were', async () => {
    const field = document.createElement('input');
    document.body.appendChild(field);
    field.focus();
    const before = document.body.innerHTML;
    const lived: string[] = [];
    const Screen = defineComponent({
      props: { title: { type: String, required: true } },
      setup(props) {
        onMounted(() => lived.push(`mounted ${props.title}`));
        onUnmounted(() => lived.push('unmounted'));
        return () => h(QInput, { modelValue: '', autofocus: true, label: props.title });
      },
    });
    const app = createApp({ render: () => null }).use(Quasar).use(pinia);
    rehearse(Screen, { title: 'Styles' }, app._context);
    await nextTick();
    expect(lived).toEqual(['mounted Styles', 'unmounted']);
    expect(document.body.innerHTML).toBe(before);
    expect(document.activeElement).toBe(field);
  });

  it("keeps a screen's failure from the application's error handler", () => {
    const Broken = defineComponent({
      setup() {
        throw new Error('no store yet');
      },
    });
    const errorHandler = vi.fn();
    const app = createApp({ render: () => null }).use(Quasar);
    app.config.errorHandler = errorHandler;
    expect(() => rehearse(Broken, {}, app._context)).not.toThrow();
    expect(errorHandler).not.toHaveBeenCalled();
  });

  it('renders each rehearsal after the screens have loaded, once the writer has a page open', async () => {
    const order: string[] = [];
    const Screen = defineAsyncComponent(async () => {
      order.push('screen loaded');
      return defineComponent({ render: () => null });
    });
    const Part = defineComponent({ setup: () => (order.push('part rendered'), () => null) });
    const app = createApp({ render: () => null }).use(Quasar);
    let pageOpen!: () => void;
    const writing = new Promise<void>((resolve) => (pageOpen = resolve));
    const warming = warmSplitOffScreens([Screen], { context: app._context, writing }, [{ load: async () => ({ default: Part }), props: {} }]);
    await vi.waitFor(() => expect(order).toEqual(['screen loaded']));
    // idle moments before a page is open stay the sign-in's
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(order).toEqual(['screen loaded']);
    pageOpen();
    await warming;
    expect(order).toEqual(['screen loaded', 'part rendered']);
  });

  it('waits for an open page, and is done at once when one is already open', async () => {
    const files = useFilesStore();
    let settled = false;
    const waiting = whenAPageIsOpen(pinia).then(() => (settled = true));
    await nextTick();
    expect(settled).toBe(false);
    files.selectedFile = { id: 'p1', title: 'Chapter 1' } as never;
    await waiting;
    await expect(whenAPageIsOpen(pinia)).resolves.toBeUndefined();
  });
});
