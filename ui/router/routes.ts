import type { Component } from 'vue';
import type { RouteRecordRaw } from 'vue-router';
import { isMobileScreen } from '../composables/useIsMobile';
import { storedSignInKnown } from '../services/signInKnown';

type ComponentModule = { default: Component };

// The layout comes once the identity service knows whether a stored sign-in was restored: its
// first render is then the first screen itself, and the restore, which needs the page's thread
// between its storage steps, is not held up by rendering a layout that has no one to show yet.
function onceSignInKnown(load: () => Promise<ComponentModule>): () => Promise<ComponentModule> {
  return () => Promise.all([load(), storedSignInKnown()]).then(([layout]) => layout);
}

// The width is tested when a component is first resolved; the router keeps the resolved
// component, so a later resize does not swap the layout until the next start.
export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: onceSignInKnown(() =>
      isMobileScreen() ? import('../layouts/MobileLayout.vue') : import('../layouts/MainLayout.vue'),
    ),
    children: [
      {
        path: '',
        component: () => (isMobileScreen() ? import('../pages/MobilePage.vue') : import('../pages/MainPage.vue')),
      },
    ],
  },
  {
    path: '/:catchAll(.*)*',
    component: () => import('../pages/ErrorNotFound.vue'),
  },
];
