// The screens split off the first one, and their warm-up: one at a time, each when the page is
// idle after the first usable screen, a screen's module is loaded and its async component
// resolved. A screen opened after that renders in the update that opened it; one that is still
// waiting for its loader renders a task or more later, once the loader's promise has settled.
import { createVNode, defineAsyncComponent, render, watch, type AppContext, type Component } from 'vue';
import type { Pinia } from 'pinia';
import { useFilesStore } from '../../stores/files';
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

/** Content of a screen to render once ahead of its first use, with the props it is shown with. */
export interface Rehearsal {
  load: Loader;
  props: Record<string, unknown>;
}

// the parts whose first showing runs the most code the engine has not run before: the prompt
// list of the prompt selector and of the selection's AI menu, and the creator's writing styles
const REHEARSALS: Rehearsal[] = [
  { load: () => import('../prompts/PromptSelector.vue'), props: { promptTypes: 'selection' } },
  { load: () => import('../settings/WritingStyleSelector.vue'), props: { cols: 3, disableCustomization: true } },
];

/**
 * Renders a component once into an element that is never in the page, and takes it down again.
 * WebKit's engine runs code it meets the first time many times slower than code it has run
 * before: the writer's first opening then runs compiled code. Nothing shows, nothing takes the
 * focus (an element outside the page cannot have it), and a failure here stays here.
 */
export function rehearse(component: Component, props: Record<string, unknown>, context: AppContext): void {
  const box = document.createElement('div');
  const quiet = { ...context, config: { ...context.config, errorHandler: () => undefined, warnHandler: () => undefined } };
  const vnode = createVNode(component, props);
  vnode.appContext = quiet;
  try {
    render(vnode, box);
  } catch {
    // the real opening renders (and reports) it again
  } finally {
    render(null, box);
  }
}

/** Settles once the writer has a page open. */
export function whenAPageIsOpen(store: Pinia): Promise<void> {
  const files = useFilesStore(store);
  return new Promise((resolve) => {
    const stop = watch(
      () => !!files.selectedFile,
      (open) => {
        if (!open) return;
        resolve();
        queueMicrotask(() => stop());
      },
      { immediate: true },
    );
  });
}

/** What the rehearsals wait for, and in which application they render. */
export interface RehearsalStage {
  context: AppContext;
  /** Settles once the writer has a page open: a rehearsal during the sign-in would hold it up. */
  writing: Promise<void>;
}

// the first page's opening, rehearsed before the writer opens a page: it is the first showing that
// holds the page longest, and a bare editor away from any component touches no store
const FIRST_PAGE_REHEARSAL = () => import('../editor/firstPage').then((module) => module.rehearseFirstPage());

export async function warmSplitOffScreens(
  screens: readonly Component[] = SCREENS,
  stage?: RehearsalStage,
  rehearsals: readonly Rehearsal[] = REHEARSALS,
  firstPage: () => Promise<void> = FIRST_PAGE_REHEARSAL,
): Promise<void> {
  for (const screen of screens) {
    await whenIdle();
    // a screen that fails here loads (or reports its failure) when it is opened
    await (screen as AsyncWrapper).__asyncLoader?.().catch(() => undefined);
  }
  if (!stage) return;
  await whenIdle();
  await firstPage().catch(() => undefined);
  const { context, writing } = stage;
  await writing;
  for (const { load, props } of rehearsals) {
    await whenIdle();
    const component = await load().then((module) => module.default, () => null);
    if (component) rehearse(component, props, context);
  }
}
