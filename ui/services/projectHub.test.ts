// The hub service with the real client library against the backend stand-in and its Auth emulator.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { HubConnectionState } from '@microsoft/signalr';
import type { TestBackend } from '../../stand-ins/backend/testBackend';
import type { TestUser } from '../../stand-ins/lib/identityClient';
import { HUB_PATH, ProjectHubService, reconnectPolicy, type HubUser } from './projectHub';

let t: TestBackend;
let owner: TestUser;
let logs: MockInstance[];
const services: ProjectHubService[] = [];

beforeAll(async () => {
  const { startTestBackend } = await import('../../stand-ins/backend/testBackend');
  t = await startTestBackend();
  owner = await t.emailUser();
}, 90_000);

afterAll(async () => {
  await t?.stop();
});

beforeEach(() => {
  logs = [vi.spyOn(console, 'log'), vi.spyOn(console, 'warn'), vi.spyOn(console, 'error')].map((s) => s.mockImplementation(() => {}));
  // the library's own lines
  vi.spyOn(console, 'info').mockImplementation(() => {});
});

afterEach(async () => {
  await Promise.all(services.splice(0).map((s) => s.connection?.stop()));
  vi.restoreAllMocks();
});

/** Every console line as its first argument, so the tagged texts can be checked in order. */
const lines = () =>
  logs
    .flatMap((spy) => spy.mock.calls.map((call, i) => ({ order: spy.mock.invocationCallOrder[i], text: String(call[0]) })))
    .sort((a, b) => a.order - b.order)
    .map((l) => l.text)
    .filter((text) => text.startsWith('[SignalR]'));

function service(options: ConstructorParameters<typeof ProjectHubService>[0] = {}): ProjectHubService {
  const made = new ProjectHubService({ hubUrl: () => t.backend.url + HUB_PATH, ...options });
  services.push(made);
  return made;
}

function tokenOf(user: TestUser): HubUser & { calls: number } {
  const counted = { calls: 0, getIdToken: async () => (counted.calls++, user.idToken) };
  return counted;
}

/** The stand-in's view of the service's connection (by connection id). */
const serverSide = (s: ProjectHubService) => t.backend.hub.describe().find((c) => c.connectionId === s.connection?.connectionId);

const until = (check: () => boolean, timeoutMs = 10_000) => vi.waitFor(() => expect(check()).toBe(true), { timeout: timeoutMs, interval: 20 });

describe('reconnect schedule', () => {
  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [3, 8000],
    [4, 16000],
    [5, null],
    [9, null],
  ])('after %i failed retries waits %s ms', (previousRetryCount, delay) => {
    expect(reconnectPolicy.nextRetryDelayInMilliseconds({ previousRetryCount, elapsedMilliseconds: 0, retryReason: new Error('lost') })).toBe(delay);
  });
});

describe('connecting', () => {
  it('makes no connection without a user', async () => {
    const hub = service();
    await hub.connect(null);
    expect(hub.connection).toBeNull();
    expect(hub.connected).toBe(false);
    expect(lines()).toEqual(['[SignalR] Guest mode detected - skipping SignalR connection']);
  });

  it('connects with the user\'s token once and serves later connects with the same connection', async () => {
    const hub = service();
    const user = tokenOf(owner);
    await hub.connect(user);
    expect(hub.connected).toBe(true);
    expect(serverSide(hub)).toMatchObject({ uid: owner.uid, open: true });
    const first = hub.connection;
    await hub.connect(user);
    expect(hub.connection).toBe(first);
    expect(user.calls).toBe(1);
    expect(lines()).toEqual(['[SignalR] Connected successfully', '[SignalR] Already connected']);
  });

  it('logs and re-throws a refused token', async () => {
    const hub = service();
    await expect(hub.connect({ getIdToken: async () => 'not-a-token' })).rejects.toThrow();
    expect(hub.connected).toBe(false);
    expect(lines()).toContain('[SignalR] Connection failed:');
  });

  it('logs and re-throws a failing token fetch', async () => {
    const hub = service();
    await expect(hub.connect({ getIdToken: async () => Promise.reject(new Error('identity down')) })).rejects.toThrow('identity down');
    expect(hub.connection).toBeNull();
    expect(lines()).toEqual(['[SignalR] Connection failed:']);
  });

  it('disconnects and forgets the project', async () => {
    const hub = service();
    await hub.connect(tokenOf(owner));
    await hub.joinProject('p-disc');
    await hub.disconnect();
    expect(hub.connection?.state).toBe(HubConnectionState.Disconnected);
    expect(hub.isConnected).toBe(false);
    expect(hub.currentProjectId).toBeNull();
    expect(lines()).toContain('[SignalR] Disconnected');
  });
});

describe('groups', () => {
  it('refuses to join while not connected or without an id', async () => {
    const hub = service();
    await hub.joinProject('p1');
    await hub.connect(tokenOf(owner));
    await hub.joinProject('');
    expect(hub.currentProjectId).toBeNull();
    expect(serverSide(hub)?.groups).toEqual([]);
    expect(lines()).toEqual([
      '[SignalR] Cannot join project - not connected',
      '[SignalR] Connected successfully',
      '[SignalR] Cannot join project - invalid projectId',
    ]);
  });

  it('leaves the first project and joins the second on the same connection', async () => {
    const hub = service();
    await hub.connect(tokenOf(owner));
    await hub.joinProject('first');
    expect(hub.currentProjectId).toBe('first');
    await hub.leaveProject('first');
    expect(hub.currentProjectId).toBeNull();
    await hub.joinProject('second');
    expect(serverSide(hub)?.groups).toEqual(['second']);
    // leaving a project other than the current one keeps the current one
    await hub.leaveProject('first');
    expect(hub.currentProjectId).toBe('second');
    expect(lines()).toEqual([
      '[SignalR] Connected successfully',
      '[SignalR] Joined project:',
      '[SignalR] Left project:',
      '[SignalR] Joined project:',
      '[SignalR] Left project:',
    ]);
  });

  it('logs a refused join and re-throws it; a refused leave is only logged', async () => {
    const hub = service();
    await hub.connect(tokenOf(owner));
    // the stand-in refuses a non-text id
    await expect(hub.joinProject(42 as unknown as string)).rejects.toThrow('A project id is required');
    await expect(hub.leaveProject(42 as unknown as string)).resolves.toBeUndefined();
    expect(hub.currentProjectId).toBeNull();
    expect(lines().slice(1)).toEqual(['[SignalR] Failed to join project:', '[SignalR] Failed to leave project:']);
  });

  it('joins the last project again after a reconnect, with a current token', async () => {
    const hub = service();
    const user = tokenOf(owner);
    await hub.connect(user);
    await hub.joinProject('rejoin');
    const before = hub.connection!.connectionId;
    t.backend.hub.dropAll();
    await until(() => !hub.isConnected);
    await until(() => hub.connected && serverSide(hub)?.groups.includes('rejoin') === true);
    expect(hub.connection!.connectionId).not.toBe(before);
    expect(user.calls).toBe(2);
    expect(lines()).toEqual(
      expect.arrayContaining(['[SignalR] Reconnecting...', '[SignalR] Reconnected successfully. ConnectionId:', '[SignalR] Joined project:']),
    );
  });

  it('after the retries give up, the next connect builds a new connection', async () => {
    const hub = service({ retryPolicy: { nextRetryDelayInMilliseconds: (c) => (c.previousRetryCount < 2 ? 10 : null) } });
    // the first token passes; every retry is refused with a token that no longer does
    const expiring = tokenOf(owner);
    expiring.getIdToken = async () => (expiring.calls++ === 0 ? owner.idToken : 'expired');
    await hub.connect(expiring);
    await hub.joinProject('closed');
    const first = hub.connection!;
    t.backend.hub.dropAll();
    await until(() => first.state === HubConnectionState.Disconnected);
    expect(hub.isConnected).toBe(false);
    expect(expiring.calls).toBe(2);
    expect(lines()).toContain('[SignalR] Connection closed');

    await hub.connect(tokenOf(owner));
    expect(hub.connection).not.toBe(first);
    expect(hub.connected).toBe(true);
  });
  it('a connect while the old connection still retries replaces it, and the old one speaks no more', async () => {
    const hub = service({ retryPolicy: { nextRetryDelayInMilliseconds: () => 60_000 } });
    await hub.connect(tokenOf(owner));
    await hub.joinProject('replaced');
    const old = hub.connection!;
    t.backend.hub.dropAll();
    await until(() => old.state === HubConnectionState.Reconnecting);
    expect(hub.connected).toBe(false);

    await hub.connect(tokenOf(owner));
    expect(old.state).toBe(HubConnectionState.Disconnected);
    expect(hub.connection).not.toBe(old);
    // the old connection's close did not clear the new one's flag
    expect(hub.connected).toBe(true);
    expect(lines().filter((l) => l === '[SignalR] Connection closed')).toEqual([]);
    expect(t.backend.hub.describe().filter((c) => c.open && c.uid === owner.uid && c.connectionId === old.connectionId)).toEqual([]);
  });
});

describe('messages', () => {
  it('calls the handlers of the type in order with payload and timestamp; a failing one does not stop the rest', async () => {
    const hub = service();
    await hub.connect(tokenOf(owner));
    await hub.joinProject('msgs');
    const calls: string[] = [];
    const first = (payload: unknown, timestamp: unknown) => void calls.push(`first ${JSON.stringify(payload)} ${typeof timestamp}`);
    const throwing = () => {
      throw new Error('handler broke');
    };
    const rejecting = async () => Promise.reject(new Error('async handler broke'));
    const last = () => void calls.push('last');
    for (const handler of [first, throwing, rejecting, last]) hub.onMessage('FileChanged', handler);

    expect(t.backend.hub.sendProjectMessage(owner.uid, 'msgs', { type: 'FileChanged', payload: { updatedFiles: ['a'] } })).toBe(1);
    await until(() => calls.length === 2);
    expect(calls).toEqual(['first {"updatedFiles":["a"]} string', 'last']);
    await until(() => lines().filter((l) => l === '[SignalR] Error in message handler for FileChanged:').length === 2);

    // a removed handler is called no more; removing one that is not there changes nothing
    hub.offMessage('FileChanged', first);
    hub.offMessage('FileChanged', first);
    hub.offMessage('Other', last);
    calls.length = 0;
    t.backend.hub.sendProjectMessage(owner.uid, 'msgs', { type: 'FileChanged', payload: {} });
    await until(() => calls.length === 1);
    expect(calls).toEqual(['last']);
  });

  it('warns about a message without a type and logs one nobody listens to', () => {
    const hub = service();
    const handler = vi.fn();
    hub.onMessage('FileChanged', handler);
    hub.handleProjectMessage(null);
    hub.handleProjectMessage({ payload: {} });
    hub.handleProjectMessage({ type: 'ProjectRenamed', payload: {} });
    expect(handler).not.toHaveBeenCalled();
    expect(lines()).toEqual([
      '[SignalR] Received message:',
      '[SignalR] Received invalid message',
      '[SignalR] Received message:',
      '[SignalR] Received invalid message',
      '[SignalR] Received message:',
      '[SignalR] No handlers registered for message type: ProjectRenamed',
    ]);
  });
});
