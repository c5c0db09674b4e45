import axios, { type AxiosInstance, type AxiosStatic } from 'axios';
import { cloudApi, cloudApiBaseUrl } from '../services/cloudApi';
import type { BootContext } from './appInstance';

declare module 'vue' {
  interface ComponentCustomProperties {
    $axios: AxiosStatic;
    $api: AxiosInstance;
  }
}

export default ({ app }: BootContext) => {
  app.config.globalProperties.$axios = axios;
  app.config.globalProperties.$api = cloudApi;
};

export { cloudApi, cloudApiBaseUrl };
