// Interface state that belongs to no project: panels, dialog flags, the settings dialog's
// sections, the create-prompt wizard, the sync indicator, tab pulses, theme, and the signed-in
// user's record with the model catalogue.
import { defineStore } from 'pinia';
import { setCssVar } from 'quasar';
import { apiGetModelData, apiGetUserInfo, apiSetUserState } from '../services/backend';
import { waitForCurrentUser } from '../services/identity';
import { runsInDesktopApp } from '../services/shell';
import { layoutPorts } from './layout.ports';

export const DARK_MODE_KEY = 'tolvane_darkMode';
export const PULSE_CLASS = 'animate-pulse';
export const PULSE_MS = 500;
const PRIMARY_DARK = '#656573';
const PRIMARY_DAY = '#7e7e8e';

/** The signed-in user's record from the backend; the page reads only its state flags. */
export interface UserData {
  state: number;
  [field: string]: unknown;
}

export interface CatalogueModel {
  name: string;
  [field: string]: unknown;
}

export interface ModelCatalogue {
  models?: CatalogueModel[];
  [field: string]: unknown;
}

/** The part of the component pack's interface object that the theme uses. */
export interface DarkModePack {
  dark: {
    isActive: boolean;
    set(value: boolean | 'auto'): void;
    toggle(): void;
  };
}

export type SettingsTab = 'prompts' | 'models' | 'agents' | 'apikeys' | 'files';

const SECTION_FLAGS = [
  'settingsPredefinedPromptsOpened',
  'settingsLabelsOpened',
  'settingsStatusesOpened',
  'settingsContextTypesOpened',
  'settingsPromptCategoriesOpened',
  'settingsPromptFoldersOpened',
  'settingsFileTemplatesOpened',
  'settingsDefaultFileSettingsOpened',
  'settingsShowingDifferencesOpened',
] as const;
type SectionFlag = (typeof SECTION_FLAGS)[number];

const CONFIGURATION_KEYS: Record<string, { tab: SettingsTab; section: SectionFlag | null }> = {
  labels: { tab: 'files', section: 'settingsLabelsOpened' },
  statuses: { tab: 'files', section: 'settingsStatusesOpened' },
  contextTypes: { tab: 'files', section: 'settingsContextTypesOpened' },
  promptCategories: { tab: 'files', section: 'settingsPromptCategoriesOpened' },
  promptFolders: { tab: 'files', section: 'settingsPromptFoldersOpened' },
  predefinedPrompts: { tab: 'files', section: 'settingsPredefinedPromptsOpened' },
  fileTemplates: { tab: 'files', section: 'settingsFileTemplatesOpened' },
  defaultFileTemplate: { tab: 'files', section: 'settingsDefaultFileSettingsOpened' },
  apiKeys: { tab: 'apikeys', section: null },
};

type PulseClass = 'newPromptClass' | 'newAnalysisClass' | 'newChatClass' | 'newBrainstormClass' | 'newSuggestClass';

export const ADD_PROMPT_DEFAULTS = {
  addPromptDialogStep: 1,
  addPromptDialogPromptName: 'New Prompt',
  addPromptDialogSystemPrompt: 'Perform the task to the best of your ability',
  addPromptDialogUserPrompt: '$textOrSelection',
};

function sectionsClosed(): Record<SectionFlag, boolean> {
  return Object.fromEntries(SECTION_FLAGS.map((flag) => [flag, false])) as Record<SectionFlag, boolean>;
}

export const useLayoutStore = defineStore('layout', {
  state: () => ({
    // panels and views
    leftDrawerOpen: true,
    rightDrawerOpen: true,
    currentRightMenuView: 'prompts',
    currentChatAgentMode: 'simple',
    customPromptModelValue: '',
    isDragAndDropping: false,
    analysisTriggered: false,
    ctrlDown: false,
    fakePromptResult: false,
    newPromptClass: '',
    newAnalysisClass: '',
    newChatClass: '',
    newBrainstormClass: '',
    newSuggestClass: '',
    projectSyncIndicator: false,
    projectSyncIndicatorValue: false,
    desktopAppVersion: null as string | null,
    darkMode: false,

    // dialog flags
    loginDialogOpen: false,
    projectSelectionDialogOpen: false,
    loadingDialogOpen: false,
    loadingDialogMessage: '',
    errorDialogOpen: false,
    userInfoDialogOpen: false,
    settingsOpen: false,
    variableSettingsOpen: false,
    consoleOpen: false,
    searchOpen: false,
    promptActionDialogOpen: false,
    promptAction: null as unknown,
    promptActionPromptResult: null as unknown,
    promptUiDialogOpen: false,
    promptUiDialogPromptResult: null as unknown,
    promptPreviewShown: false,
    promptPreview: null as unknown,
    showPromptSelectorDialog: false,
    promptResultsDialogOpened: false,
    quickPromptSettingsOpen: false,
    quickPromptSettingsPrompt: null as unknown,
    addPromptDialogOpened: false,
    exportDialogOpen: false,
    exportDialogFile: null as unknown,
    editProjectMetadataOpen: false,
    promptMarketplaceOpen: false,
    newUserWelcomeDialog: false,
    newUserWelcomeDialogStep: -1,
    appTourOpened: false,
    tutorialOpened: false,
    tutorialCode: '',
    feedbackWindowOpened: false,
    messageUsDialog: false,

    // settings dialog sections
    settingsTab: 'prompts' as SettingsTab,
    ...sectionsClosed(),

    // create-prompt wizard
    ...ADD_PROMPT_DEFAULTS,
    addPromptDialogModelId: '',

    // account and catalogue
    userData: null as UserData | null,
    modelData: null as ModelCatalogue | null,
  }),

  getters: {
    getIsDragAndDropping: (state) => state.isDragAndDropping,
  },

  actions: {
    // theme

    applyDarkMode(_pack: DarkModePack, dark: boolean) {
      const body = document.body.classList;
      if (dark) {
        body.remove('day-mode');
        body.add('dark-mode');
        setCssVar('primary', PRIMARY_DARK);
      } else {
        body.remove('dark-mode');
        body.add('day-mode');
        setCssVar('primary', PRIMARY_DAY);
      }
    },

    toggleDarkMode(pack: DarkModePack) {
      pack.dark.toggle();
      this.darkMode = pack.dark.isActive;
      this.applyDarkMode(pack, this.darkMode);
      localStorage.setItem(DARK_MODE_KEY, JSON.stringify(this.darkMode));
    },

    /** Restores the stored theme, or takes the system preference at the first start and stores it. */
    initializeDarkMode(pack: DarkModePack) {
      const stored = localStorage.getItem(DARK_MODE_KEY);
      let dark: boolean;
      if (stored !== null) {
        // a value that is not JSON throws here; the caller logs it and the pack keeps its mode
        dark = JSON.parse(stored) === true;
        pack.dark.set(dark);
      } else {
        dark = window.matchMedia('(prefers-color-scheme: dark)').matches;
        pack.dark.set(dark);
        localStorage.setItem(DARK_MODE_KEY, JSON.stringify(dark));
      }
      this.darkMode = dark;
      this.applyDarkMode(pack, dark);
    },

    // panels and dialogs

    setLeftDrawerOpen(value: boolean) {
      this.leftDrawerOpen = value;
    },
    setVariableSettingsOpen(value: boolean) {
      this.variableSettingsOpen = value;
    },
    setConsoleOpen(value: boolean) {
      this.consoleOpen = value;
    },
    setIsDragAndDropping(value: boolean) {
      this.isDragAndDropping = value;
    },
    setAnalysisTriggered(value: boolean) {
      this.analysisTriggered = value;
    },
    closeRightPanel() {
      this.rightDrawerOpen = !this.rightDrawerOpen;
    },

    setSettingsOpen(value: boolean) {
      if (value && !this.settingsOpen) {
        this.settingsTab = 'prompts';
        Object.assign(this, sectionsClosed());
      }
      this.settingsOpen = value;
    },

    /** Opens the settings dialog at one of its sections; an unknown key does nothing. */
    openConfiguration(key: string) {
      const target = Object.prototype.hasOwnProperty.call(CONFIGURATION_KEYS, key) ? CONFIGURATION_KEYS[key] : undefined;
      if (!target) return;
      this.setSettingsOpen(true);
      this.settingsTab = target.tab;
      if (target.section) this[target.section] = true;
    },

    resetAddPromptDialog() {
      Object.assign(this, ADD_PROMPT_DEFAULTS);
    },

    openAddPromptDialog(open: boolean, modelId: string, systemPrompt?: string, userPrompt?: string, promptName?: string) {
      if (open && !this.addPromptDialogOpened) this.resetAddPromptDialog();
      this.addPromptDialogModelId = modelId;
      if (systemPrompt) this.addPromptDialogSystemPrompt = systemPrompt;
      if (userPrompt) this.addPromptDialogUserPrompt = userPrompt;
      if (promptName) this.addPromptDialogPromptName = promptName;
      this.addPromptDialogOpened = open;
    },

    /** Shows or hides the sync indicator; a shown one stays at least minMs unless hidden with 0. */
    setProjectSyncIndicator(value: boolean, minMs = 0) {
      this.projectSyncIndicatorValue = value;
      if (value || minMs === 0) this.projectSyncIndicator = value;
      if (value && minMs > 0) {
        setTimeout(() => {
          if (!this.projectSyncIndicatorValue) this.projectSyncIndicator = false;
        }, minMs);
      }
    },

    setLoadingDialogOpen(open: boolean, message = '') {
      this.loadingDialogOpen = open;
      this.loadingDialogMessage = message;
    },

    openPromptActionDialog(action: unknown, promptResult: unknown) {
      this.promptAction = action;
      this.promptActionPromptResult = promptResult;
      this.promptActionDialogOpen = true;
    },

    openPromptUiDialog(promptResult: unknown) {
      this.promptUiDialogPromptResult = promptResult;
      this.promptUiDialogOpen = true;
    },

    openPromptSelectorDialog() {
      this.showPromptSelectorDialog = true;
    },
    closePromptSelectorDialog() {
      this.showPromptSelectorDialog = false;
    },

    runsInDesktopApp(): boolean {
      return runsInDesktopApp();
    },

    /** Starts a guided tour; `onDone` runs when it ends. The tour code loads on first use. */
    openTutorial(code: string, onDone?: () => void) {
      layoutPorts
        .get()
        .startTour(code, onDone)
        .catch((error: unknown) => console.error('[Tour] could not start the tour:', error));
    },

    // tab pulses: one pulse at a time per tab

    pulse(field: PulseClass) {
      if (this[field] !== '') return;
      this[field] = PULSE_CLASS;
      setTimeout(() => {
        this[field] = '';
      }, PULSE_MS);
    },
    notifyNewPrompt() {
      this.pulse('newPromptClass');
    },
    notifyNewAnalysis() {
      this.pulse('newAnalysisClass');
    },
    notifyNewBrainstorming() {
      this.pulse('newBrainstormClass');
    },
    notifyNewSuggest() {
      this.pulse('newSuggestClass');
    },
    notifyNewChat() {
      this.pulse('newChatClass');
    },

    // account and catalogue

    async showUserDialog() {
      this.userInfoDialogOpen = true;
      await this.loadUserData();
    },

    /** Reads the signed-in user's record; null (record unchanged) on any failure, null for guests. */
    async loadUserData(): Promise<UserData | null> {
      const user = await waitForCurrentUser().catch(() => null);
      if (!user || user.isAnonymous) {
        this.userData = null;
        return null;
      }
      try {
        const token = await user.getIdToken();
        const record = JSON.parse(await apiGetUserInfo(token)) as UserData;
        this.userData = record;
        await this.onUserDataLoad(token);
        return this.userData;
      } catch {
        return null;
      }
    },

    async onUserDataLoad(token: string) {
      if (this.userData && Number(this.userData.state) === 0) {
        await apiSetUserState(token, { firstLoginCompleted: true });
      }
    },

    /** Reads the model catalogue for any signed-in user (guests too); failures keep the old one. */
    async loadModelData() {
      try {
        const user = await waitForCurrentUser();
        if (!user) return;
        const token = await user.getIdToken();
        this.modelData = JSON.parse(await apiGetModelData(token)) as ModelCatalogue;
      } catch {
        // the backend client has shown its notification; the old catalogue stays
      }
    },

    /** The catalogue entry of that name; undefined when absent, null without a catalogue. */
    getModelData(name: string): CatalogueModel | undefined | null {
      if (!this.modelData) return null;
      return this.modelData.models?.find((model) => model.name === name);
    },
  },
});
