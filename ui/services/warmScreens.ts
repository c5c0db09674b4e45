// The screens split off the first one, fetched and parsed while the writer has not asked for them
// yet: one at a time, each when the page is idle, after the first usable screen. Opening one then
// waits on no fetch (the same module is asked for again and comes from the module map).
const SCREENS: (() => Promise<unknown>)[] = [
  () => import('../components/editor/FileDetail.vue'),
  () => import('../components/prompts/RightMenuComponent.vue'),
  () => import('../components/prompts/PromptSelectorDialog.vue'),
  () => import('../components/settings/AppSettings.vue'),
  () => import('../components/hub/PromptMarketplaceDialog.vue'),
];

/** How long one screen waits for an idle moment at most. */
const IDLE_WAIT_MS = 2000;

function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: IDLE_WAIT_MS });
    else setTimeout(resolve, 50);
  });
}

export async function warmSplitOffScreens(): Promise<void> {
  for (const load of SCREENS) {
    await whenIdle();
    // a screen that fails here loads (or reports its failure) when it is opened
    await load().catch(() => undefined);
  }
}
