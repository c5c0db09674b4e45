// @vitest-environment jsdom
// The tooltips' layer: a Quasar tooltip shown in the page has its block in the layer, and the
// blocks of other pop-ups stay under the body.
import { afterEach, describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { mount, type VueWrapper } from '@vue/test-utils';
import { Quasar, QBtn, QMenu, QTooltip } from 'quasar';
import { installTooltipLayer, TOOLTIP_LAYER_ID } from './tooltipLayer';

let observer: MutationObserver | undefined;
let wrapper: VueWrapper | undefined;
afterEach(() => {
  wrapper?.unmount();
  observer?.disconnect();
  document.body.innerHTML = '';
});

const Popups = defineComponent({
  setup() {
    const tip = ref(false);
    const menu = ref(false);
    return { tip, menu };
  },
  render() {
    return h(QBtn, { label: 'Go' }, () => [
      h(
        QTooltip,
        {
          modelValue: this.tip,
          'onUpdate:modelValue': (v: boolean) => (this.tip = v),
        },
        () => 'Tip text',
      ),
      h(
        QMenu,
        {
          modelValue: this.menu,
          'onUpdate:modelValue': (v: boolean) => (this.menu = v),
        },
        () => 'Menu text',
      ),
    ]);
  },
});

/** Where the block of the pop-up showing `text` lies: the layer's id, or the body's tag. */
function parentOfBlock(text: string): string | undefined {
  const popup = [...document.querySelectorAll('.q-tooltip, .q-menu')].find(
    (e) => e.textContent === text,
  );
  const parent = popup?.closest('[id^="q-portal--"]')?.parentElement;
  return parent?.id || parent?.tagName;
}

describe('the tooltips layer', () => {
  it.each([
    ['a tooltip', 'tip', 'Tip text', TOOLTIP_LAYER_ID],
    ['a menu', 'menu', 'Menu text', 'BODY'],
  ] as const)(
    'puts the block of %s where it belongs',
    async (_what, which, text, parent) => {
      observer = installTooltipLayer(document);
      wrapper = mount(Popups, {
        attachTo: document.body,
        global: { plugins: [Quasar] },
      });
      (wrapper.vm as unknown as Record<string, boolean>)[which] = true;
      await nextTick();
      await nextTick();
      expect(parentOfBlock(text)).toBe(parent);
    },
  );
});
