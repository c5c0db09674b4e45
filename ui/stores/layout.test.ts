// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';

const backend = vi.hoisted(() => ({
  apiGetUserInfo: vi.fn(),
  apiGetModelData: vi.fn(),
  apiSetUserState: vi.fn(),
}));
const identity = vi.hoisted(() => ({ waitForCurrentUser: vi.fn() }));
vi.mock('../services/backend', () => backend);
vi.mock('../services/identity', () => identity);

import { DARK_MODE_KEY, useLayoutStore, type DarkModePack } from './layout';

function fakePack(start: boolean): DarkModePack & { dark: { isActive: boolean } } {
  const pack = {
    dark: {
      isActive: start,
      set(value: boolean | 'auto') {
        pack.dark.isActive = value === true;
      },
      toggle() {
        pack.dark.isActive = !pack.dark.isActive;
      },
    },
  };
  return pack;
}

function preferDark(dark: boolean) {
  window.matchMedia = vi.fn().mockReturnValue({ matches: dark }) as unknown as typeof window.matchMedia;
}

const primary = () => document.body.style.getPropertyValue('--q-primary');
const user = (over: Partial<{ isAnonymous: boolean }> = {}) => ({
  isAnonymous: false,
  getIdToken: vi.fn().mockResolvedValue('id-token'),
  ...over,
});

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  document.body.className = '';
  vi.clearAllMocks();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('theme', () => {
  it('first start without a stored choice follows a dark system preference and stores it', () => {
    preferDark(true);
    const pack = fakePack(false);
    const store = useLayoutStore();
    store.initializeDarkMode(pack);
    expect(localStorage.getItem(DARK_MODE_KEY)).toBe('true');
    expect(pack.dark.isActive).toBe(true);
    expect(store.darkMode).toBe(true);
    expect(document.body.classList.contains('dark-mode')).toBe(true);
    expect(document.body.classList.contains('day-mode')).toBe(false);
    expect(primary()).toBe('#656573');
  });

  it('a stored choice wins over the system preference', () => {
    preferDark(true);
    localStorage.setItem(DARK_MODE_KEY, 'false');
    const pack = fakePack(true);
    useLayoutStore().initializeDarkMode(pack);
    expect(pack.dark.isActive).toBe(false);
    expect(document.body.classList.contains('day-mode')).toBe(true);
    expect(primary()).toBe('#7e7e8e');
  });

  it('toggling swaps the body classes and stores the new choice', () => {
    preferDark(false);
    const pack = fakePack(false);
    const store = useLayoutStore();
    store.initializeDarkMode(pack);
    store.toggleDarkMode(pack);
    expect(store.darkMode).toBe(true);
    expect(localStorage.getItem(DARK_MODE_KEY)).toBe('true');
    expect([...document.body.classList]).toEqual(['dark-mode']);
    store.toggleDarkMode(pack);
    expect(localStorage.getItem(DARK_MODE_KEY)).toBe('false');
    expect([...document.body.classList]).toEqual(['day-mode']);
  });

  it('a stored value that is not JSON throws and leaves the pack and the body alone', () => {
    localStorage.setItem(DARK_MODE_KEY, 'yes');
    const pack = fakePack(true);
    expect(() => useLayoutStore().initializeDarkMode(pack)).toThrow();
    expect(pack.dark.isActive).toBe(true);
    expect(document.body.className).toBe('');
  });
});

describe('settings dialog', () => {
  it('opening a closed dialog at "labels" shows the files tab with only that section open', () => {
    const store = useLayoutStore();
    store.settingsStatusesOpened = true;
    store.settingsTab = 'models';
    store.openConfiguration('labels');
    expect(store.settingsOpen).toBe(true);
    expect(store.settingsTab).toBe('files');
    expect(store.settingsLabelsOpened).toBe(true);
    expect(store.settingsStatusesOpened).toBe(false);
  });

  it('on an open dialog the other sections stay as they were', () => {
    const store = useLayoutStore();
    store.setSettingsOpen(true);
    store.settingsStatusesOpened = true;
    store.openConfiguration('labels');
    expect(store.settingsStatusesOpened).toBe(true);
    expect(store.settingsLabelsOpened).toBe(true);
  });

  it.each([
    ['statuses', 'files', 'settingsStatusesOpened'],
    ['contextTypes', 'files', 'settingsContextTypesOpened'],
    ['promptCategories', 'files', 'settingsPromptCategoriesOpened'],
    ['promptFolders', 'files', 'settingsPromptFoldersOpened'],
    ['predefinedPrompts', 'files', 'settingsPredefinedPromptsOpened'],
    ['fileTemplates', 'files', 'settingsFileTemplatesOpened'],
    ['defaultFileTemplate', 'files', 'settingsDefaultFileSettingsOpened'],
  ] as const)('"%s" opens the %s tab with %s', (key, tab, flag) => {
    const store = useLayoutStore();
    store.openConfiguration(key);
    expect(store.settingsTab).toBe(tab);
    expect(store[flag]).toBe(true);
  });

  it('"apiKeys" opens the key tab with no section; an unknown key does nothing', () => {
    const store = useLayoutStore();
    store.openConfiguration('toString');
    store.openConfiguration('nope');
    expect(store.settingsOpen).toBe(false);
    store.openConfiguration('apiKeys');
    expect(store.settingsOpen).toBe(true);
    expect(store.settingsTab).toBe('apikeys');
  });
});

describe('create-prompt wizard', () => {
  it('closed wizard: (false, id) sets the model id without opening', () => {
    const store = useLayoutStore();
    store.openAddPromptDialog(false, 'model-1');
    expect(store.addPromptDialogModelId).toBe('model-1');
    expect(store.addPromptDialogOpened).toBe(false);
  });

  it('opening resets the fields, keeps the default for an empty text and takes the given ones', () => {
    const store = useLayoutStore();
    store.addPromptDialogStep = 3;
    store.addPromptDialogPromptName = 'Old';
    store.addPromptDialogSystemPrompt = 'old system';
    store.openAddPromptDialog(true, 'model-2', '', 'Summarise $selection');
    expect(store.$state).toMatchObject({
      addPromptDialogOpened: true,
      addPromptDialogModelId: 'model-2',
      addPromptDialogStep: 1,
      addPromptDialogPromptName: 'New Prompt',
      addPromptDialogSystemPrompt: 'Perform the task to the best of your ability',
      addPromptDialogUserPrompt: 'Summarise $selection',
    });
  });

  it('on an open wizard the fields are not reset', () => {
    const store = useLayoutStore();
    store.openAddPromptDialog(true, 'm');
    store.addPromptDialogStep = 2;
    store.openAddPromptDialog(true, 'm', undefined, undefined, 'Named');
    expect(store.addPromptDialogStep).toBe(2);
    expect(store.addPromptDialogPromptName).toBe('Named');
  });
});

describe('sync indicator and tab pulses', () => {
  it('(true, 1000) then (false, 1000) soon after keeps the indicator for the full second', () => {
    vi.useFakeTimers();
    const store = useLayoutStore();
    store.setProjectSyncIndicator(true, 1000);
    vi.advanceTimersByTime(100);
    store.setProjectSyncIndicator(false, 1000);
    expect(store.projectSyncIndicator).toBe(true);
    vi.advanceTimersByTime(899);
    expect(store.projectSyncIndicator).toBe(true);
    vi.advanceTimersByTime(1);
    expect(store.projectSyncIndicator).toBe(false);
  });

  it('(false, 1000) later than the minimum time does not hide it; (false, 0) does at once', () => {
    vi.useFakeTimers();
    const store = useLayoutStore();
    store.setProjectSyncIndicator(true, 1000);
    vi.advanceTimersByTime(1500);
    store.setProjectSyncIndicator(false, 1000);
    vi.advanceTimersByTime(5000);
    expect(store.projectSyncIndicator).toBe(true);
    store.setProjectSyncIndicator(false, 0);
    expect(store.projectSyncIndicator).toBe(false);
  });

  it('a new cycle that ends within its minimum time hides the indicator', () => {
    vi.useFakeTimers();
    const store = useLayoutStore();
    store.setProjectSyncIndicator(true, 1000);
    vi.advanceTimersByTime(1500);
    store.setProjectSyncIndicator(false, 1000);
    store.setProjectSyncIndicator(true, 1000);
    store.setProjectSyncIndicator(false, 1000);
    vi.advanceTimersByTime(1000);
    expect(store.projectSyncIndicator).toBe(false);
  });

  it('three calls within 500 ms pulse once; a call after the class clears pulses again', () => {
    vi.useFakeTimers();
    const store = useLayoutStore();
    store.notifyNewChat();
    vi.advanceTimersByTime(200);
    store.notifyNewChat();
    vi.advanceTimersByTime(200);
    store.notifyNewChat();
    expect(store.newChatClass).toBe('animate-pulse');
    vi.advanceTimersByTime(100);
    expect(store.newChatClass).toBe('');
    store.notifyNewChat();
    expect(store.newChatClass).toBe('animate-pulse');
    expect(store.newPromptClass).toBe('');
  });
});

describe('user record and model catalogue', () => {
  it('a guest makes no backend call and gets no record', async () => {
    identity.waitForCurrentUser.mockResolvedValue(user({ isAnonymous: true }));
    const store = useLayoutStore();
    store.userData = { state: 2 };
    expect(await store.loadUserData()).toBeNull();
    expect(store.userData).toBeNull();
    expect(backend.apiGetUserInfo).not.toHaveBeenCalled();
  });

  it('a first login (state 0) is reported with the same token', async () => {
    identity.waitForCurrentUser.mockResolvedValue(user());
    backend.apiGetUserInfo.mockResolvedValue('{"state":0}');
    const store = useLayoutStore();
    expect(await store.loadUserData()).toEqual({ state: 0 });
    expect(backend.apiGetUserInfo).toHaveBeenCalledWith('id-token');
    expect(backend.apiSetUserState).toHaveBeenCalledWith('id-token', { firstLoginCompleted: true });
  });

  it('a known user (state 2) is not reported again', async () => {
    identity.waitForCurrentUser.mockResolvedValue(user());
    backend.apiGetUserInfo.mockResolvedValue('{"state":2}');
    await useLayoutStore().loadUserData();
    expect(backend.apiSetUserState).not.toHaveBeenCalled();
  });

  it.each([
    ['the backend fails', () => backend.apiGetUserInfo.mockRejectedValue(new Error('500'))],
    ['the answer is not JSON', () => backend.apiGetUserInfo.mockResolvedValue('<html>')],
  ])('when %s it gives null and keeps the old record', async (_label, arrange) => {
    identity.waitForCurrentUser.mockResolvedValue(user());
    arrange();
    const store = useLayoutStore();
    store.userData = { state: 2 };
    expect(await store.loadUserData()).toBeNull();
    expect(store.userData).toEqual({ state: 2 });
  });

  it('loads the catalogue for guests too and finds entries by name', async () => {
    identity.waitForCurrentUser.mockResolvedValue(user({ isAnonymous: true }));
    backend.apiGetModelData.mockResolvedValue('{"models":[{"name":"gpt-x","price":1}]}');
    const store = useLayoutStore();
    expect(store.getModelData('gpt-x')).toBeNull();
    await store.loadModelData();
    expect(store.getModelData('gpt-x')).toEqual({ name: 'gpt-x', price: 1 });
    expect(store.getModelData('other')).toBeUndefined();
  });

  it('keeps the old catalogue on failure and without a user', async () => {
    const store = useLayoutStore();
    store.modelData = { models: [] };
    identity.waitForCurrentUser.mockResolvedValue(user());
    backend.apiGetModelData.mockRejectedValue(new Error('offline'));
    await store.loadModelData();
    identity.waitForCurrentUser.mockResolvedValue(null);
    await store.loadModelData();
    expect(store.modelData).toEqual({ models: [] });
    expect(backend.apiGetModelData).toHaveBeenCalledTimes(1);
  });
});

describe('panels', () => {
  it('closeRightPanel toggles, so a closed panel opens again', () => {
    const store = useLayoutStore();
    store.closeRightPanel();
    expect(store.rightDrawerOpen).toBe(false);
    store.closeRightPanel();
    expect(store.rightDrawerOpen).toBe(true);
  });

  it('runsInDesktopApp follows the presence of the shell bridge', () => {
    const store = useLayoutStore();
    expect(store.runsInDesktopApp()).toBe(false);
    window.shellBridge = { invokeShell: vi.fn(), registerCallback: vi.fn(), unregisterCallback: vi.fn() };
    expect(store.runsInDesktopApp()).toBe(true);
    delete window.shellBridge;
  });
});
