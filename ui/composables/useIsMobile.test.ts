// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick } from 'vue';
import { mount } from '@vue/test-utils';
import { isMobileScreen, useIsMobile } from './useIsMobile';

function resizeTo(width: number) {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  window.dispatchEvent(new Event('resize'));
}

describe('width test', () => {
  it.each([
    [320, true],
    [767, true],
    [768, false],
    [1024, false],
  ])('%i px is mobile: %s', (width, expected) => {
    expect(isMobileScreen(width)).toBe(expected);
  });

  it('follows resizes while mounted and stops when unmounted', async () => {
    resizeTo(1024);
    let state!: ReturnType<typeof useIsMobile>;
    const Probe = defineComponent({
      setup() {
        state = useIsMobile();
        return () => h('div');
      },
    });
    const wrapper = mount(Probe);
    expect(state.isMobile.value).toBe(false);
    resizeTo(600);
    await nextTick();
    expect(state.windowWidth.value).toBe(600);
    expect(state.isMobile.value).toBe(true);
    wrapper.unmount();
    resizeTo(900);
    expect(state.windowWidth.value).toBe(600);
  });
});
