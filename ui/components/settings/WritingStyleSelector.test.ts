// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { builtInWritingStyles } from '../../lib/writingStyles/catalogue';
import WritingStyleSelector from './WritingStyleSelector.vue';
import WritingStyleSelectorItem from './WritingStyleSelectorItem.vue';

const byName = (name: string) => builtInWritingStyles.find((s) => s.name.endsWith(' ' + name))!;
const bare = (s: string) => s.replace(/^\S+ /, '');

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

function mountSelector(props: Record<string, unknown> = {}) {
  wrapper = mount(WritingStyleSelector, { props, global: { plugins: [Quasar] }, attachTo: document.body });
  return wrapper;
}

function cardNames(w: VueWrapper) {
  return w.findAll('[data-test="style-card"] .style-name').map((n) => bare(n.text()));
}

describe('WritingStyleSelector', () => {
  it.each([
    ['story', ['Default (Neutral) Style', 'Literary Fiction Style', 'Action Thriller Style']],
    ['nonfiction', ['Default (Neutral) Style', 'Casual Professional Style', 'Professional/Formal Style']],
  ])('for a %s project shows the fitting styles first, in bold', async (type, first) => {
    const w = mountSelector({ newProjectType: type, disableCustomization: true });
    await flushPromises();
    expect(cardNames(w)).toEqual(first);
    for (const n of w.findAll('.style-name')) expect(n.classes()).toContain('text-bold');
  });

  it('puts the non-fiction-only styles last for a story, in italics', async () => {
    const w = mountSelector({ newProjectType: 'story', cols: 36 });
    await flushPromises();
    const names = w.findAll('.style-name');
    expect(names).toHaveLength(36);
    expect(names.slice(-9).map((n) => bare(n.text()))).toEqual([
      'Casual Professional Style',
      'Professional/Formal Style',
      'Digital Content Style',
      'Marketing/Promotional Style',
      'Persuasive Style',
      'Expository Style',
      'Journalistic Style',
      'Academic/Scholarly Style',
      'Social Media Style',
    ]);
    for (const n of names.slice(-9)) expect(n.classes()).toContain('text-italic');
    for (const n of names.slice(0, 27)) expect(n.classes()).not.toContain('text-italic');
  });

  it('marks no card for a blank project', async () => {
    const w = mountSelector({ cols: 36 });
    await flushPromises();
    expect(w.findAll('.text-bold.style-name, .text-italic.style-name')).toHaveLength(0);
  });

  it('emits the chosen card\'s text and name in the wizard form, and marks the card', async () => {
    const w = mountSelector({
      newProjectType: 'story',
      disableCustomization: true,
      initialName: 'Default (Neutral) Style',
      initialValue: '',
    });
    await flushPromises();
    expect(w.find('[data-test="empty-area"]').text()).toContain('You can customize the writing style description later.');
    expect(w.find('[data-test="empty-area"]').text()).toContain('AI can also do it for you.');
    expect(w.find('.selected-style').exists()).toBe(false);

    const cards = w.findAll('[data-test="style-card"]');
    await cards[1].trigger('click');
    const literary = byName('Literary Fiction Style');
    expect(w.emitted('writing-style-changed')).toEqual([[{ value: literary.value, name: literary.name }]]);
    expect(cards[1].classes()).toContain('selected-style');
    expect(cards[0].classes()).not.toContain('selected-style');
    // the wizard form neither previews nor offers customising
    expect(w.find('[data-test="preview"]').exists()).toBe(false);
    expect(w.find('[data-test="customize"]').exists()).toBe(false);
  });

  it('expanding a wizard card shows its text without choosing it', async () => {
    const w = mountSelector({ disableCustomization: true });
    await flushPromises();
    await w.find('[data-test="expand"]').trigger('click');
    expect(w.find('.writing-style-md').text()).toContain('Narrative Voice and Tone');
    expect(w.emitted('writing-style-changed')).toBeUndefined();
  });

  it('in the default form a card\'s button switches from Use to a check once chosen', async () => {
    const w = mountSelector({ initialValue: byName('Casual Professional Style').value, initialName: 'Mine' });
    await flushPromises();
    const buttons = w.findAll('[data-test="use"]');
    expect(buttons[0].text()).toBe('Use');
    expect(buttons[1].text()).toBe('');
    expect(buttons[1].classes()).toContain('bg-accent-1');
    expect(buttons[1].find('.q-icon').classes()).toContain('mdi-check');
    expect(buttons[0].find('.q-icon').classes()).toContain('mdi-plus');

    await buttons[0].trigger('click');
    const def = builtInWritingStyles[0];
    expect(w.emitted('writing-style-changed')?.at(-1)).toEqual([{ value: def.value, name: def.name }]);
    expect(w.findAll('[data-test="use"]')[0].classes()).toContain('bg-accent-1');
    expect(w.findAll('[data-test="use"]')[1].text()).toBe('Use');
    // the preview follows the choice
    expect(w.find('[data-test="preview"]').text()).toContain(def.name + ':');
  });

  it('offers a custom style when empty and emits every edit while the input is open', async () => {
    const w = mountSelector({ initialName: 'Start' });
    await flushPromises();
    await w.find('[data-test="create-custom"]').trigger('click');
    expect(w.emitted('writing-style-changed')).toEqual([[{ value: '', name: 'Start' }]]);

    await w.find('textarea[data-test="custom-input"]').setValue('Short, dry sentences.');
    expect(w.emitted('writing-style-changed')?.at(-1)).toEqual([{ value: 'Short, dry sentences.', name: 'Start' }]);

    await w.find('[data-test="hide-custom"]').trigger('click');
    expect(w.emitted('writing-style-changed')).toHaveLength(3);
    expect(w.find('[data-test="preview"]').text()).toContain('Start:');
    expect(w.find('[data-test="preview"] .prompt-results').text()).toContain('Short, dry sentences.');
  });

  it('shows the title and subtitle unless both are empty', async () => {
    const w = mountSelector();
    expect(w.text()).toContain('Choose your Writing Style (optional)');
    wrapper?.unmount();
    const bare = mountSelector({ title: '', subTitle: '' });
    expect(bare.text()).not.toContain('Choose your Writing Style (optional)');
  });
});

describe('WritingStyleSelector filter', () => {
  async function openMenu(w: VueWrapper) {
    await w.find('[data-test="filter"]').trigger('click');
    await flushPromises();
    return () => Array.from(document.querySelectorAll<HTMLElement>('[data-test="filter-tag"]'));
  }

  function entry(items: () => HTMLElement[], tagLabel: string) {
    return items().find((el) => el.textContent!.includes(tagLabel))!;
  }

  it('narrows the styles to the selected tags and counts the rest', async () => {
    const w = mountSelector({ cols: 36 });
    await flushPromises();
    expect(w.find('[data-test="filter"]').text()).toContain('Filter...');
    const items = await openMenu(w);
    expect(items()).toHaveLength(15);

    entry(items, 'Genre Defining').click();
    await flushPromises();
    entry(items, 'Serious').click();
    await flushPromises();

    expect(w.findAll('[data-test="style-card"]')).toHaveLength(6);
    expect(w.find('[data-test="filter"]').text()).toContain('Filter: \u{1F3AD} Genre Defining, \u{1F3AF} Serious');
    const count = (label: string) => entry(items, label).querySelector('[data-test="tag-count"]')!.textContent!.trim();
    expect(count('Serious')).toBe('6');
    expect(count('Witty')).toBe('0');
    // the menu stays open after toggling
    expect(items()).toHaveLength(15);

    entry(items, 'Creative Writing').click();
    await flushPromises();
    expect(w.find('[data-test="filter"]').text()).toContain('3 filters applied');

    await w.find('[data-test="clear-filters-button"]').trigger('click');
    expect(w.findAll('[data-test="style-card"]')).toHaveLength(36);
    expect(w.find('[data-test="clear-filters-button"]').exists()).toBe(false);
  });
});

describe('WritingStyleSelectorItem', () => {
  it('renders tag chips in the tag colours with plain labels', () => {
    const w = mount(WritingStyleSelectorItem, {
      props: { writingStyle: byName('Character-Driven Style') },
      global: { plugins: [Quasar] },
    });
    const chips = w.findAll('.style-tag');
    expect(chips.map((c) => c.text())).toEqual(['Cross Genre', 'Character Driven', 'Creative Writing']);
    expect(chips[1].classes()).toEqual(expect.arrayContaining(['bg-teal-6', 'text-teal-1']));
    w.unmount();
  });
});
