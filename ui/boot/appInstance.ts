// Creation of the application object and the boot sequence that runs before anything is shown.
import { createApp, markRaw, type App, type Component } from 'vue';
import { Quasar, Dialog, Notify, type QuasarPluginOptions } from 'quasar';
import { createPinia, type Pinia } from 'pinia';
import { installNotifier } from '../services/notifier';
import type { RouteLocationRaw, Router } from 'vue-router';
import { createAppRouter } from '../router';
import { installErrorHandlers } from './errorHandlers';
import { installStorePorts } from './composition';

declare module 'pinia' {
  export interface PiniaCustomProperties {
    router: Router;
  }
}

export interface AppInstance {
  app: App;
  store: Pinia;
  router: Router;
}

export interface BootContext extends AppInstance {
  ssrContext: null;
  redirect: (target: RouteLocationRaw) => void;
  urlPath: string;
  publicPath: string;
}

export type BootFunction = (context: BootContext) => void | Promise<void>;

/** A module of one boot step; only a default export that is a function is used. */
export type BootModuleImport = () => Promise<{ default?: unknown }>;

export const BOOT_ERROR_TAG = '[Quasar] boot error:';

export const quasarOptions: Partial<QuasarPluginOptions> = {
  config: { dark: true, notify: {} },
  plugins: { Dialog, Notify },
};

export function createAppInstance(
  root: Component,
  packOptions: Partial<QuasarPluginOptions> = quasarOptions,
): AppInstance {
  const app = createApp(root);
  app.use(Quasar, packOptions);
  // stores and services raise notifications and dialogs through these same plug-ins
  installNotifier({ Notify, Dialog });
  // every store gets what it takes from the other stores and the views before it is made
  installStorePorts();
  installErrorHandlers(app);
  const store = createPinia();
  app.use(store);
  const router = createAppRouter();
  // every store can navigate without importing the router
  store.use(() => ({ router: markRaw(router) }));
  return { app, store, router };
}

/**
 * Imports every boot step at once and keeps, in list order, the default exports that are
 * functions. A module that cannot be loaded is logged and left out.
 */
export async function loadBootSteps(imports: BootModuleImport[]): Promise<BootFunction[]> {
  const settled = await Promise.allSettled(imports.map((load) => load()));
  const steps: BootFunction[] = [];
  for (const result of settled) {
    if (result.status === 'rejected') {
      console.error(BOOT_ERROR_TAG, result.reason);
      continue;
    }
    const entry = result.value?.default;
    if (typeof entry === 'function') steps.push(entry as BootFunction);
  }
  return steps;
}

export type BootOutcome = 'mounted' | 'redirected' | 'failed';

export interface PageLocation {
  href: string;
  origin: string;
  reload(): void;
}

function hasUrl(error: unknown): error is { url: RouteLocationRaw } {
  return typeof error === 'object' && error !== null && 'url' in error && Boolean((error as { url: unknown }).url);
}

/**
 * Runs the boot steps one after the other, then installs the router and mounts on the given
 * element. A step that throws stops the start: nothing is mounted.
 */
export async function runBootModules(
  instance: AppInstance,
  steps: BootFunction[],
  mountSelector = '#q-app',
  location: PageLocation = window.location,
): Promise<BootOutcome> {
  const { app, router } = instance;
  let redirected = false;

  const resolveHref = (target: RouteLocationRaw): string | null => {
    try {
      return router.resolve(target).href;
    } catch {
      return typeof target === 'string' ? target : null;
    }
  };

  const redirect = (target: RouteLocationRaw) => {
    redirected = true;
    if (typeof target === 'string' && /^https?:\/\//.test(target)) {
      location.href = target;
      return;
    }
    const href = resolveHref(target);
    if (href !== null) {
      location.href = href;
      location.reload();
    }
  };

  const urlPath = location.href.replace(location.origin, '');

  for (const step of steps) {
    if (redirected) break;
    try {
      await step({ ...instance, ssrContext: null, redirect, urlPath, publicPath: '/' });
    } catch (error) {
      if (hasUrl(error)) {
        redirect(error.url);
        return 'redirected';
      }
      console.error(BOOT_ERROR_TAG, error);
      return 'failed';
    }
  }
  if (redirected) return 'redirected';

  app.use(router);
  app.mount(mountSelector);
  return 'mounted';
}
