// The real-time hub "hubs/project": the SignalR JSON hub protocol over WebSocket, with the negotiate
// step the client library runs first. Groups are per user and project, so a "ProjectMessage" reaches
// only connections of the project's owner.
import http from 'node:http';
import type { Duplex } from 'node:stream';
import { randomBytes } from 'node:crypto';
import { WebSocketServer, type WebSocket } from 'ws';
import { HttpError, sendJson } from '../lib/http.ts';
import { tokenFromHeader, type TokenUser } from './auth.ts';

const RECORD_SEPARATOR = '\x1e';
const PING_INTERVAL_MS = 15_000;
// a negotiated connection must be opened soon, or it is forgotten
const PENDING_TTL_MS = 60_000;

export const HUB_PATH = 'hubs/project';

export interface ProjectMessage {
  type: string;
  payload?: unknown;
  timestamp?: string;
}

interface HubConnection {
  connectionId: string;
  uid: string;
  socket: WebSocket | null;
  groups: Set<string>;
  createdAt: number;
}

type Verify = (token: string | undefined) => Promise<TokenUser>;

export class ProjectHub {
  private readonly connections = new Map<string, HubConnection>(); // by connection token
  private readonly wss = new WebSocketServer({ noServer: true });
  private readonly pinger: NodeJS.Timeout;

  constructor(private readonly verify: Verify) {
    this.pinger = setInterval(() => this.sendToAll({ type: 6 }), PING_INTERVAL_MS);
    this.pinger.unref();
  }

  /** POST hubs/project/negotiate: the client's bearer token decides the connection's user. */
  async negotiate(req: http.IncomingMessage, res: http.ServerResponse, url: URL): Promise<void> {
    if (req.method !== 'POST') throw new HttpError(405, 'negotiate expects POST');
    const user = await this.verify(tokenFromHeader(req.headers.authorization) ?? url.searchParams.get('access_token') ?? undefined);
    this.dropStalePending();
    const connectionId = randomBytes(16).toString('base64url');
    const connectionToken = randomBytes(16).toString('base64url');
    this.connections.set(connectionToken, { connectionId, uid: user.uid, socket: null, groups: new Set(), createdAt: Date.now() });
    const version = Number(url.searchParams.get('negotiateVersion') ?? '0');
    sendJson(res, 200, {
      negotiateVersion: version >= 1 ? 1 : 0,
      connectionId,
      ...(version >= 1 ? { connectionToken } : {}),
      availableTransports: [{ transport: 'WebSockets', transferFormats: ['Text', 'Binary'] }],
    });
  }

  /** The WebSocket upgrade of hubs/project?id=<connection token>; the token is checked again. */
  async upgrade(req: http.IncomingMessage, socket: Duplex, head: Buffer, url: URL): Promise<void> {
    const fail = (status: number, text: string) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
    };
    const id = url.searchParams.get('id') ?? '';
    const connection = this.connections.get(id);
    if (!connection || connection.socket) return fail(404, 'Not Found');
    let user: TokenUser;
    try {
      user = await this.verify(url.searchParams.get('access_token') ?? tokenFromHeader(req.headers.authorization));
    } catch {
      return fail(401, 'Unauthorized');
    }
    if (user.uid !== connection.uid) return fail(401, 'Unauthorized');
    this.wss.handleUpgrade(req, socket, head, (ws) => this.attach(id, connection, ws));
  }

  private attach(token: string, connection: HubConnection, ws: WebSocket): void {
    connection.socket = ws;
    let handshakeDone = false;
    let buffer = '';
    ws.on('message', (data) => {
      buffer += data.toString();
      let end: number;
      while ((end = buffer.indexOf(RECORD_SEPARATOR)) >= 0) {
        const frame = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        if (!handshakeDone) {
          handshakeDone = this.handshake(ws, frame);
          if (!handshakeDone) return;
          continue;
        }
        this.onMessage(connection, frame);
      }
    });
    ws.on('close', () => this.connections.delete(token));
    ws.on('error', () => this.connections.delete(token));
  }

  private handshake(ws: WebSocket, frame: string): boolean {
    let request: { protocol?: string; version?: number };
    try {
      request = JSON.parse(frame);
    } catch {
      request = {};
    }
    if (request.protocol !== 'json' || request.version !== 1) {
      ws.send(JSON.stringify({ error: `Unsupported protocol ${request.protocol ?? ''} ${request.version ?? ''}` }) + RECORD_SEPARATOR);
      ws.close();
      return false;
    }
    ws.send('{}' + RECORD_SEPARATOR);
    return true;
  }

  private onMessage(connection: HubConnection, frame: string): void {
    let message: { type?: number; invocationId?: string; target?: string; arguments?: unknown[] };
    try {
      message = JSON.parse(frame);
    } catch {
      connection.socket?.close(1003, 'Invalid message');
      return;
    }
    if (message.type === 7) {
      connection.socket?.close();
      return;
    }
    if (message.type !== 1) return; // pings and anything else need no answer
    const projectId = message.arguments?.[0];
    let error: string | undefined;
    if (message.target === 'JoinProject' || message.target === 'LeaveProject') {
      if (typeof projectId !== 'string' || !projectId) error = 'A project id is required';
      else if (message.target === 'JoinProject') connection.groups.add(projectId);
      else connection.groups.delete(projectId);
    } else {
      error = `Unknown hub method '${message.target ?? ''}'`;
    }
    if (message.invocationId !== undefined) {
      const completion = error ? { type: 3, invocationId: message.invocationId, error } : { type: 3, invocationId: message.invocationId, result: null };
      connection.socket?.send(JSON.stringify(completion) + RECORD_SEPARATOR);
    }
  }

  /** Calls "ProjectMessage" on the owner's connections that joined the project; answers how many. */
  sendProjectMessage(uid: string | null, projectId: string, message: ProjectMessage): number {
    const invocation = { type: 1, target: 'ProjectMessage', arguments: [{ timestamp: new Date().toISOString(), ...message }] };
    let count = 0;
    for (const connection of this.connections.values()) {
      if (!connection.socket || !connection.groups.has(projectId)) continue;
      if (uid !== null && connection.uid !== uid) continue;
      connection.socket.send(JSON.stringify(invocation) + RECORD_SEPARATOR);
      count++;
    }
    return count;
  }

  describe(): { connectionId: string; uid: string; open: boolean; groups: string[] }[] {
    return [...this.connections.values()].map((c) => ({ connectionId: c.connectionId, uid: c.uid, open: c.socket !== null, groups: [...c.groups] }));
  }

  /** Closes every connection from the server side (a test of reconnects). */
  dropAll(): void {
    for (const connection of this.connections.values()) connection.socket?.terminate();
  }

  private sendToAll(message: unknown): void {
    for (const connection of this.connections.values()) {
      connection.socket?.send(JSON.stringify(message) + RECORD_SEPARATOR);
    }
  }

  private dropStalePending(): void {
    const limit = Date.now() - PENDING_TTL_MS;
    for (const [token, connection] of this.connections) {
      if (!connection.socket && connection.createdAt < limit) this.connections.delete(token);
    }
  }

  close(): void {
    clearInterval(this.pinger);
    for (const connection of this.connections.values()) connection.socket?.terminate();
    this.connections.clear();
    this.wss.close();
  }
}
