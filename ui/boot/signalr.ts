import { signalRService, type ProjectHubService } from '../services/projectHub';
import type { BootContext } from './appInstance';

declare module 'vue' {
  interface ComponentCustomProperties {
    $signalR: ProjectHubService;
  }
}

export default ({ app }: BootContext) => {
  app.config.globalProperties.$signalR = signalRService;
};

export { signalRService };
