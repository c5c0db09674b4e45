// The screens split off the first one, and their warm-up: one at a time, each when the page is
// idle after the first usable screen, a screen's module is loaded and its async component
// resolved. A screen opened after that renders in the update that opened it; one that is still
// waiting for its loader renders a task or more later, once the loader's promise has settled.
import { defineAsyncComponent, type Component } from 'vue';
import { afterFirstScreen } from '../../services/startupMarks';

type Loader = () => Promise<{ default: Component }>;

/** The async component's own loader: what it resolves, the component keeps for its next render. */
interface AsyncWrapper {
  __asyncLoader?: () => Promise<unknown>;
}

const later = (load: Loader): Component => defineAsyncComponent(() => afterFirstScreen().then(load));

export const FileDetail = later(() => import('../editor/FileDetail.vue'));
export const RightMenuComponent = later(() => import('../prompts/RightMenuComponent.vue'));
export const PromptSelectorDialog = later(() => import('../prompts/PromptSelectorDialog.vue'));
export const AppSettings = defineAsyncComponent(() => import('../settings/AppSettings.vue'));
export const PromptMarketplaceDialog = defineAsyncComponent(() => import('../hub/PromptMarketplaceDialog.vue'));

// in the order the writer is likely to want them: the page first
const SCREENS: Component[] = [FileDetail, RightMenuComponent, PromptSelectorDialog, AppSettings, PromptMarketplaceDialog];

/** How long one screen waits for an idle moment at most. */
const IDLE_WAIT_MS = 2000;

function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: IDLE_WAIT_MS });
    else setTimeout(resolve, 50);
  });
}

export async function warmSplitOffScreens(screens: readonly Component[] = SCREENS): Promise<void> {
  for (const screen of screens) {
    await whenIdle();
    // a screen that fails here loads (or reports its failure) when it is opened
    await (screen as AsyncWrapper).__asyncLoader?.().catch(() => undefined);
  }
}
