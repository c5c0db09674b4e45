import type { RouteRecordRaw } from 'vue-router';
import { isMobileScreen } from '../composables/useIsMobile';

// The width is tested when a component is first resolved; the router keeps the resolved
// component, so a later resize does not swap the layout until the next start.
export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: () => (isMobileScreen() ? import('../layouts/MobileLayout.vue') : import('../layouts/MainLayout.vue')),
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
