// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { useLayoutStore } from '../../stores/layout';
import MainPageContent from './MainPageContent.vue';

// jsdom lays nothing out: the row reports the width a test gives it
let rowWidth = 1200;
const realClientWidth = Object.getOwnPropertyDescriptor(Element.prototype, 'clientWidth')!;
beforeAll(() => {
  Object.defineProperty(Element.prototype, 'clientWidth', {
    configurable: true,
    get(this: Element) {
      return this.classList.contains('custom-splitter') ? rowWidth : 0;
    },
  });
});
afterAll(() => Object.defineProperty(Element.prototype, 'clientWidth', realClientWidth));

const stubs = { LeftMenuComponent: true, FileDetail: true, RightMenuComponent: true };
let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  rowWidth = 1200;
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

async function mountPage() {
  wrapper = mount(MainPageContent, { attachTo: document.body, global: { plugins: [Quasar, pinia], stubs } });
  await flushPromises();
  return wrapper;
}

const width = (selector: string) => (wrapper!.find(selector).element as HTMLElement).style.width;
const widths = () => [width('.splitter-left-menu'), width('.splitter-main'), width('.splitter-right')];
const handle = (side: 'left' | 'right') => wrapper!.find(`[data-handle="${side}"]`);

function pointer(type: string, x: number, touch = false): Event {
  if (!touch) return new MouseEvent(type, { clientX: x, bubbles: true });
  const event = new Event(type, { bubbles: true });
  Object.defineProperty(event, 'touches', { value: type === 'touchend' ? [] : [{ clientX: x }] });
  return event;
}

async function drag(side: 'left' | 'right', from: number, to: number, touch = false) {
  handle(side).element.dispatchEvent(pointer(touch ? 'touchstart' : 'mousedown', from, touch));
  document.dispatchEvent(pointer(touch ? 'touchmove' : 'mousemove', to, touch));
  await flushPromises();
}

async function release(touch = false) {
  document.dispatchEvent(pointer(touch ? 'touchend' : 'mouseup', 0, touch));
  await flushPromises();
}

describe('the three panels', () => {
  it('open at their opening widths with the page between them', async () => {
    await mountPage();
    expect(widths()).toEqual(['300px', '542px', '350px']);
    expect(wrapper!.findAll('.splitter-handle')).toHaveLength(2);
  });

  it('fit the desktop default window without cutting off the AI panel', async () => {
    rowWidth = 1024;
    await mountPage();
    expect(widths()).toEqual(['284px', '400px', '332px']);
  });

  it.each([
    { name: 'the left handle far right stops where the page keeps 400', side: 'left', from: 300, to: 1200, expected: ['442px', '400px', '350px'] },
    { name: 'the left handle far left stops at 280', side: 'left', from: 300, to: 0, expected: ['280px', '562px', '350px'] },
    { name: 'the right handle far left stops where the page keeps 400', side: 'right', from: 900, to: 100, expected: ['300px', '400px', '492px'] },
    { name: 'the right handle moved right stops at 400', side: 'right', from: 900, to: 1100, expected: ['300px', '492px', '400px'] },
    { name: 'a touch drag follows the finger', side: 'left', from: 300, to: 340, touch: true, expected: ['340px', '502px', '350px'] },
  ] as const)('$name', async ({ side, from, to, expected, ...rest }) => {
    await mountPage();
    const touch = 'touch' in rest;
    await drag(side, from, to, touch);
    expect(widths()).toEqual(expected);
    await release(touch);
  });

  it('keeps text unselectable only while a drag lasts, and ignores moves after the release', async () => {
    await mountPage();
    await drag('left', 300, 320);
    expect(document.body.style.userSelect).toBe('none');
    await release();
    expect(document.body.style.userSelect).toBe('');
    document.dispatchEvent(pointer('mousemove', 500));
    await flushPromises();
    expect(width('.splitter-left-menu')).toBe('320px');
  });

  it('shrinks the left panel below 280 in a row too narrow for both minimums', async () => {
    rowWidth = 900;
    await mountPage();
    await drag('left', 300, 301);
    expect(width('.splitter-left-menu')).toBe('227px');
    await release();
  });

  it('brings a closed panel back at its opening width, without its handle while closed', async () => {
    await mountPage();
    const layout = useLayoutStore();
    await drag('right', 900, 770);
    await release();
    expect(width('.splitter-right')).toBe('480px');

    layout.closeRightPanel();
    await flushPromises();
    expect(widths()).toEqual(['300px', '896px', '0px']);
    expect(handle('right').exists()).toBe(false);

    layout.closeRightPanel();
    await flushPromises();
    expect(width('.splitter-right')).toBe('350px');
  });

  it('clamps again 100 ms after the last window resize', async () => {
    await mountPage();
    vi.useFakeTimers();
    rowWidth = 800;
    window.dispatchEvent(new Event('resize'));
    vi.advanceTimersByTime(60);
    window.dispatchEvent(new Event('resize'));
    vi.advanceTimersByTime(60);
    await flushPromises();
    expect([width('.splitter-left-menu'), width('.splitter-right')]).toEqual(['300px', '350px']);
    vi.advanceTimersByTime(40);
    await flushPromises();
    expect(widths()).toEqual(['168px', '400px', '224px']);
  });

  it('ends a drag in progress when it goes away', async () => {
    await mountPage();
    await drag('left', 300, 320);
    wrapper!.unmount();
    wrapper = null;
    expect(document.body.style.userSelect).toBe('');
  });
});

describe('the buttons under the file tree', () => {
  it.each([
    { label: 'Variables', flag: 'variableSettingsOpen', clicks: 1, expected: true },
    { label: 'Settings', flag: 'settingsOpen', clicks: 1, expected: true },
    { label: 'History', flag: 'consoleOpen', clicks: 1, expected: true },
    { label: 'History', flag: 'consoleOpen', clicks: 2, expected: false },
  ] as const)('$label clicked $clicks time(s) leaves $flag $expected', async ({ label, flag, clicks, expected }) => {
    await mountPage();
    const button = wrapper!.findAll('#variables .q-btn').find((b) => b.text() === label)!;
    for (let i = 0; i < clicks; i++) await button.trigger('click');
    expect(useLayoutStore()[flag]).toBe(expected);
  });
});
