// The page's one real-time hub service: one connection to the backend's project hub, the group of
// the open project, and the "ProjectMessage" calls dispatched by type. The boot step publishes it
// as $signalR; the store "files" joins and leaves through it.
import {
  HubConnectionBuilder,
  HubConnectionState,
  LogLevel,
  type HubConnection,
  type IRetryPolicy,
  type RetryContext,
} from '@microsoft/signalr';
import { cloudApiBaseUrl } from './cloudApi';

export type ProjectMessageHandler = (payload: unknown, timestamp?: unknown) => unknown;

export interface ProjectMessage {
  type?: string;
  payload?: unknown;
  timestamp?: unknown;
}

/** What the hub needs of the signed-in user (a Firebase user fits). */
export interface HubUser {
  getIdToken(): Promise<string>;
}

export const HUB_PATH = 'hubs/project';
const MAX_RETRIES = 5;
const MAX_RETRY_DELAY_MS = 30_000;

/** 1, 2, 4, 8 and 16 seconds, then no more tries. */
export const reconnectPolicy: IRetryPolicy = {
  nextRetryDelayInMilliseconds(context: RetryContext): number | null {
    const n = context.previousRetryCount;
    return n < MAX_RETRIES ? Math.min(1000 * 2 ** n, MAX_RETRY_DELAY_MS) : null;
  },
};

export interface ProjectHubOptions {
  /** The hub's address; by default the backend's base URL followed by the hub path. */
  hubUrl?: () => string;
  retryPolicy?: IRetryPolicy;
}

export class ProjectHubService {
  connection: HubConnection | null = null;
  isConnected = false;
  currentProjectId: string | null = null;
  messageHandlers = new Map<string, ProjectMessageHandler[]>();

  private readonly hubUrl: () => string;
  private readonly retryPolicy: IRetryPolicy;

  constructor(options: ProjectHubOptions = {}) {
    this.hubUrl = options.hubUrl ?? (() => cloudApiBaseUrl + HUB_PATH);
    this.retryPolicy = options.retryPolicy ?? reconnectPolicy;
  }

  get connected(): boolean {
    return this.isConnected && this.connection?.state === HubConnectionState.Connected;
  }

  async connect(user: HubUser | null | undefined): Promise<void> {
    if (!user) {
      console.log('[SignalR] Guest mode detected - skipping SignalR connection');
      return;
    }
    if (this.isConnected) {
      console.log('[SignalR] Already connected');
      return;
    }
    try {
      // a connection still retrying would rejoin the group beside the new one
      const previous = this.connection;
      this.connection = null;
      if (previous && previous.state !== HubConnectionState.Disconnected) {
        await previous.stop().catch(() => undefined);
      }

      // one token per (re)connect: the one fetched now serves the start, a reconnect asks again,
      // since the identity service's tokens expire while the connection lives on
      let token: Promise<string> | null = Promise.resolve(await user.getIdToken());
      const currentToken = () => {
        token ??= user.getIdToken().catch((error: unknown) => {
          token = null;
          throw error;
        });
        return token;
      };
      const connection = new HubConnectionBuilder()
        .withUrl(this.hubUrl(), { accessTokenFactory: currentToken })
        .withAutomaticReconnect(this.retryPolicy)
        .configureLogging(LogLevel.Information)
        .build();
      connection.on('ProjectMessage', (message: ProjectMessage) => this.handleProjectMessage(message));
      // events of a connection that was replaced no longer speak for the service
      connection.onreconnecting((error) => {
        if (this.connection !== connection) return;
        console.log('[SignalR] Reconnecting...', error);
        this.isConnected = false;
        token = null;
      });
      connection.onreconnected((connectionId) => {
        if (this.connection !== connection) return;
        console.log('[SignalR] Reconnected successfully. ConnectionId:', connectionId);
        this.isConnected = true;
        if (this.currentProjectId) this.joinProject(this.currentProjectId).catch(() => undefined);
      });
      connection.onclose((error) => {
        if (this.connection !== connection) return;
        console.log('[SignalR] Connection closed', error);
        this.isConnected = false;
      });
      this.connection = connection;

      await connection.start();
      if (this.connection === connection) this.isConnected = true;
      console.log('[SignalR] Connected successfully');
    } catch (error) {
      console.error('[SignalR] Connection failed:', error);
      throw error;
    }
  }

  async disconnect(): Promise<void> {
    try {
      await this.connection?.stop();
      this.isConnected = false;
      this.currentProjectId = null;
      console.log('[SignalR] Disconnected');
    } catch (error) {
      console.error('[SignalR] Disconnect failed:', error);
    }
  }

  async joinProject(projectId: string): Promise<void> {
    if (!this.connected) {
      console.warn('[SignalR] Cannot join project - not connected');
      return;
    }
    if (!projectId) {
      console.warn('[SignalR] Cannot join project - invalid projectId');
      return;
    }
    try {
      await this.connection!.invoke('JoinProject', projectId);
      this.currentProjectId = projectId;
      console.log('[SignalR] Joined project:', projectId);
    } catch (error) {
      console.error('[SignalR] Failed to join project:', error);
      throw error;
    }
  }

  async leaveProject(projectId: string): Promise<void> {
    if (!this.connected || !projectId) return;
    try {
      await this.connection!.invoke('LeaveProject', projectId);
      if (this.currentProjectId === projectId) this.currentProjectId = null;
      console.log('[SignalR] Left project:', projectId);
    } catch (error) {
      console.error('[SignalR] Failed to leave project:', error);
    }
  }

  onMessage(type: string, handler: ProjectMessageHandler): void {
    const list = this.messageHandlers.get(type);
    if (list) list.push(handler);
    else this.messageHandlers.set(type, [handler]);
  }

  offMessage(type: string, handler: ProjectMessageHandler): void {
    const list = this.messageHandlers.get(type);
    const index = list?.indexOf(handler) ?? -1;
    if (list && index >= 0) list.splice(index, 1);
  }

  handleProjectMessage(message: ProjectMessage | null | undefined): void {
    console.log('[SignalR] Received message:', message);
    if (!message || !message.type) {
      console.warn('[SignalR] Received invalid message');
      return;
    }
    const type = message.type;
    const handlers = this.messageHandlers.get(type);
    if (!handlers || handlers.length === 0) {
      console.log('[SignalR] No handlers registered for message type: ' + type);
      return;
    }
    const failed = (error: unknown) => console.error('[SignalR] Error in message handler for ' + type + ':', error);
    // a copy: a handler may unregister itself while the message is dispatched
    for (const handler of [...handlers]) {
      try {
        const result = handler(message.payload, message.timestamp);
        if (result instanceof Promise) result.catch(failed);
      } catch (error) {
        failed(error);
      }
    }
  }
}

export const signalRService = new ProjectHubService();
