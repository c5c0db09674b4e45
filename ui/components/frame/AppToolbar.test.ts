// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import type { NewsItem } from '../../services/contentServer';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import AppToolbar from './AppToolbar.vue';
import { DISMISSED_HINTS_KEY, forgetNewsRead } from './toolbarMessages';

const served = vi.hoisted(() => ({ news: [] as NewsItem[] }));
vi.mock('../../services/contentServer', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/contentServer')>()),
  readNews: async () => served.news,
}));

const signedIn = vi.hoisted(() => ({ auth: null as unknown }));
vi.mock('../../services/identity', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/identity')>()),
  identityAuth: () => signedIn.auth,
}));

/** An e-mail account, or a guest without an address. */
function signInAs(email: string | null) {
  const user = { uid: 'u1', email, displayName: email ? 'Ann' : null, isAnonymous: !email };
  signedIn.auth = {
    currentUser: user,
    onAuthStateChanged: (next: (u: unknown) => void) => {
      next(user);
      return () => {};
    },
  };
}

const item = (id: number, title: string, content: string | null = null): NewsItem => ({
  id,
  title,
  subtitle: 'From the team',
  date_created: null,
  content,
});

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

async function mountToolbar() {
  wrapper = mount(AppToolbar, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  await flushPromises();
  return wrapper;
}

const messagesButton = () => wrapper!.find('.toolbar-messages');
const buttonText = () => messagesButton().text().trim();
const menuEntries = () => [...document.querySelectorAll<HTMLElement>('[data-hint-id]')];

async function openMessages() {
  await messagesButton().trigger('click');
  await flushPromises();
}

async function click(element: Element | null | undefined) {
  if (!element) throw new Error('nothing to click');
  (element as HTMLElement).click();
  await flushPromises();
}

function buttonLabelled(text: string): HTMLElement | undefined {
  return [...document.querySelectorAll<HTMLElement>('.q-btn')].find((b) => b.textContent?.trim() === text);
}

beforeEach(() => {
  localStorage.clear();
  forgetNewsRead();
  served.news = [];
  signedIn.auth = null;
  pinia = createPinia();
  setActivePinia(pinia);
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

describe('the bar', () => {
  it('is the window drag region, and its controls are not', async () => {
    await mountToolbar();
    const bar = wrapper!.find('.titlebar');
    expect(bar.classes()).toContain('titlebar-bg');
    expect(bar.attributes()).toHaveProperty('data-tolvane-drag-region');
    expect(wrapper!.findAll('[data-tolvane-drag-region]')).toHaveLength(1);
  });

  it.each([
    { control: '#hubButton', flag: 'promptMarketplaceOpen', after: true },
    { control: '[aria-label="Search files"]', flag: 'searchOpen', after: true },
    { control: '[aria-label="Feedback"]', flag: 'feedbackWindowOpened', after: true },
    { control: '[aria-label="Toggle the file tree"]', flag: 'leftDrawerOpen', after: false },
    { control: '[aria-label="Toggle the AI panel"]', flag: 'rightDrawerOpen', after: false },
  ] as const)('$control sets $flag to $after', async ({ control, flag, after }) => {
    await mountToolbar();
    await wrapper!.find(control).trigger('click');
    expect(useLayoutStore()[flag]).toBe(after);
  });

  it('points the panel toggles the way each panel would move', async () => {
    await mountToolbar();
    const layout = useLayoutStore();
    const icons = () =>
      ['Toggle the file tree', 'Toggle the AI panel'].map((label) => wrapper!.find(`[aria-label="${label}"] .q-icon`).text());
    expect(icons()).toEqual(['chevron_left', 'chevron_right']);
    layout.leftDrawerOpen = false;
    layout.rightDrawerOpen = false;
    await flushPromises();
    expect(icons()).toEqual(['chevron_right', 'chevron_left']);
  });
});

describe('news and hints', () => {
  it('shows an empty, flat button with no news and no tip', async () => {
    await mountToolbar();
    expect(buttonText()).toContain('0 messages');
    expect(messagesButton().classes()).toContain('q-btn--flat');
  });

  it('shows news titles and content as text, never as markup from outside', async () => {
    served.news = [item(1, '<img src=x onerror="alert(1)">Big news', '**Read** this <script>alert(2)</script>')];
    await mountToolbar();
    expect(buttonText()).toContain('<img src=x onerror="alert(1)">Big news');
    expect(messagesButton().find('img').exists()).toBe(false);

    await openMessages();
    const [entry] = menuEntries();
    expect(entry.querySelector('img')).toBeNull();
    await click(entry);

    const content = document.querySelector('.prompt-results .news-content');
    expect(content?.querySelector('strong')?.textContent).toBe('Read');
    expect(content?.querySelector('script, img')).toBeNull();
    expect(document.querySelector('.news-dialog .text-h6')?.textContent).toBe('<img src=x onerror="alert(1)">Big news');
    // the menu stays open behind the dialog
    expect(menuEntries()).toHaveLength(1);
  });

  it('dismisses a news entry for good, and the reset brings it back', async () => {
    served.news = [item(1, 'First'), item(2, 'Second')];
    await mountToolbar();
    expect(buttonText()).toContain('2 messages');

    await openMessages();
    await click(menuEntries()[0].querySelector('[aria-label="Dismiss"]'));
    expect(buttonText()).toContain('Second');
    expect(JSON.parse(localStorage.getItem(DISMISSED_HINTS_KEY) ?? 'null')).toEqual(['news-1']);
    expect(document.querySelector('.news-dialog')).toBeNull();

    await click(buttonLabelled('Reset dismissed (1)'));
    expect(buttonText()).toContain('2 messages');
    expect(localStorage.getItem(DISMISSED_HINTS_KEY)).toBe('[]');
  });

  it('keeps earlier dismissals at the next start', async () => {
    localStorage.setItem(DISMISSED_HINTS_KEY, JSON.stringify(['news-2']));
    served.news = [item(1, 'First'), item(2, 'Second')];
    await mountToolbar();
    expect(buttonText()).toContain('First');
  });

  it('opens the project variables from the writing style tip and closes the menu', async () => {
    await mountToolbar();
    useFilesStore().variables = [{ title: 'WritingStyle', value: 'Short and dry.' }];
    await flushPromises();
    expect(buttonText()).toContain('Writing style description too brief');

    await openMessages();
    const [tip] = menuEntries();
    expect(tip.textContent).toContain('Tip:');
    expect(tip.querySelector('[aria-label="Dismiss"]')).toBeNull();
    await click(tip);
    expect(useLayoutStore().variableSettingsOpen).toBe(true);
    await vi.waitFor(() => expect(menuEntries()).toHaveLength(0));
  });
});

describe('the user menu', () => {
  async function openUserMenu() {
    await wrapper!.find('.q-btn-dropdown').trigger('click');
    await flushPromises();
    return [...document.querySelectorAll<HTMLElement>('.q-menu .q-item')];
  }
  const entryTexts = (entries: HTMLElement[]) => entries.map((entry) => entry.textContent?.trim());

  it('names a signed-in user by e-mail, opens the account and switches the theme', async () => {
    signInAs('ann@example.test');
    await mountToolbar();
    const layout = useLayoutStore();
    expect(wrapper!.find('.q-btn-dropdown').text()).toContain('ann@example.test');

    let entries = await openUserMenu();
    expect(entryTexts(entries)).toEqual(expect.arrayContaining(['Account', 'Dark Mode (beta)', 'Sign out']));
    expect(entryTexts(entries)).not.toContain('Login');
    await click(entries.find((entry) => entry.textContent?.trim() === 'Dark Mode (beta)'));
    expect(layout.darkMode).toBe(true);

    entries = await openUserMenu();
    expect(entryTexts(entries)).toContain('Light Mode');
    await click(entries.find((entry) => entry.textContent?.trim() === 'Account'));
    expect(layout.userInfoDialogOpen).toBe(true);
  });

  it('names nobody before the sign-in', async () => {
    await mountToolbar();
    expect(wrapper!.find('.q-btn-dropdown').text()).not.toContain('Guest');
  });

  it('offers a guest the login, the theme switch and the desktop version', async () => {
    signInAs(null);
    await mountToolbar();
    const layout = useLayoutStore();
    layout.desktopAppVersion = '1.4.2';
    const menu = wrapper!.find('.q-btn-dropdown');
    expect(menu.text()).toContain('Guest');
    await menu.trigger('click');
    await flushPromises();
    const texts = [...document.querySelectorAll('.q-menu .q-item')].map((entry) => entry.textContent?.trim());
    expect(texts).toEqual([
      'Tutorial / App Tour',
      'Dark Mode (beta)',
      'Feedback',
      'Development Roadmap',
      'Message Us!',
      'Join Discord',
      'Desktop app version 1.4.2',
      'Login',
    ]);
  });
});
