// The page's one real-time hub service. The boot step publishes it as $signalR; the
// connection itself (connect, join, leave) is added by the projects code.
import type { HubConnection } from '@microsoft/signalr';
import { HubConnectionState } from '@microsoft/signalr';

export type ProjectMessageHandler = (payload: unknown, timestamp?: unknown) => void;

export class ProjectHubService {
  connection: HubConnection | null = null;
  isConnected = false;
  currentProjectId: string | null = null;
  messageHandlers = new Map<string, ProjectMessageHandler[]>();

  get connected(): boolean {
    return this.isConnected && this.connection?.state === HubConnectionState.Connected;
  }
}

export const signalRService = new ProjectHubService();
