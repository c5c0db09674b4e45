// The real-time hub as the @microsoft/signalr client uses it: negotiate, WebSocket, groups.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { HubConnectionBuilder, HubConnectionState, LogLevel, type HubConnection } from '@microsoft/signalr';
import type { TestUser } from '../lib/identityClient.ts';
import { startTestBackend, type TestBackend } from './testBackend.ts';

interface Received {
  type: string;
  payload: unknown;
  timestamp: string;
}

let t: TestBackend;
let owner: TestUser;
let stranger: TestUser;
const open: HubConnection[] = [];

beforeAll(async () => {
  t = await startTestBackend();
  owner = await t.emailUser();
  stranger = await t.emailUser();
  for (const projectId of ['shared', 'other']) {
    await t.api.post('Project/Projects', { projectName: projectId, projectId, data: { projectId, files: [] } }, { headers: t.headers(owner) });
  }
}, 90_000);

afterEach(async () => {
  await Promise.all(open.splice(0).map((c) => c.stop()));
});

afterAll(async () => {
  await t?.stop();
});

async function connect(user: TestUser | null): Promise<{ connection: HubConnection; messages: Received[]; next(): Promise<Received> }> {
  const connection = new HubConnectionBuilder()
    .withUrl(`${t.backend.url}hubs/project`, { accessTokenFactory: () => user?.idToken ?? '' })
    .configureLogging(LogLevel.None)
    .build();
  const messages: Received[] = [];
  const waiting: ((m: Received) => void)[] = [];
  connection.on('ProjectMessage', (message: Received) => {
    messages.push(message);
    waiting.shift()?.(message);
  });
  open.push(connection);
  await connection.start();
  return {
    connection,
    messages,
    next: () => new Promise((resolve) => waiting.push(resolve)),
  };
}

const savePage = (user: TestUser, projectId: string, id: string) =>
  t.api.post(`Project/Projects/${projectId}/Files`, [{ id, requestType: 'Upsert', file: { id, title: id } }], { headers: t.headers(user) });

/** Lets messages in flight arrive before asserting that none came. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 150));

describe('project hub', () => {
  it('tells the owner\'s connections in the project which pages changed, and no one else', async () => {
    const first = await connect(owner);
    const second = await connect(owner);
    const otherProject = await connect(owner);
    const intruder = await connect(stranger);
    await first.connection.invoke('JoinProject', 'shared');
    await second.connection.invoke('JoinProject', 'shared');
    await otherProject.connection.invoke('JoinProject', 'other');
    await intruder.connection.invoke('JoinProject', 'shared');

    const arrival = second.next();
    expect((await savePage(owner, 'shared', 'page-1')).status).toBe(200);
    const message = await arrival;
    expect(message.type).toBe('FileChanged');
    expect(message.payload).toEqual({ updatedFiles: ['page-1'], deletedFiles: [] });
    expect(Number.isNaN(Date.parse(message.timestamp))).toBe(false);
    await settle();
    expect(first.messages).toHaveLength(1);
    expect(otherProject.messages).toEqual([]);
    expect(intruder.messages).toEqual([]);
  });

  it('stops the messages after LeaveProject', async () => {
    const client = await connect(owner);
    await client.connection.invoke('JoinProject', 'shared');
    await client.connection.invoke('LeaveProject', 'shared');
    await savePage(owner, 'shared', 'page-2');
    await settle();
    expect(client.messages).toEqual([]);
  });

  it('delivers a broadcast from the control interface', async () => {
    const client = await connect(owner);
    await client.connection.invoke('JoinProject', 'shared');
    const arrival = client.next();
    const answer = await t.api.post('__control/broadcast', { projectId: 'shared', uid: owner.uid, message: { type: 'FileChanged', payload: { deletedFiles: ['x'] } } });
    expect(answer.data).toEqual({ delivered: 1 });
    expect(await arrival).toMatchObject({ type: 'FileChanged', payload: { deletedFiles: ['x'] } });
  });

  it.each([
    ['an unknown method', 'Shout', ['shared']],
    ['a missing project id', 'JoinProject', []],
  ])('fails an invocation of %s', async (_what, method, args) => {
    const client = await connect(owner);
    await expect(client.connection.invoke(method, ...args)).rejects.toThrow();
    expect(client.connection.state).toBe(HubConnectionState.Connected);
  });

  it('refuses a connection without a valid token', async () => {
    await expect(connect(null)).rejects.toThrow();
    await expect(connect({ uid: 'x', idToken: 'e30.e30.', email: null })).rejects.toThrow();
  });

  it('closes the connections a test drops, so the client reconnects', async () => {
    const connection = new HubConnectionBuilder()
      .withUrl(`${t.backend.url}hubs/project`, { accessTokenFactory: () => owner.idToken })
      .withAutomaticReconnect([0])
      .configureLogging(LogLevel.None)
      .build();
    open.push(connection);
    await connection.start();
    const reconnected = new Promise<string | undefined>((resolve) => connection.onreconnected(resolve));
    await t.api.post('__control/hub-drop', {});
    expect(await reconnected).toEqual(expect.any(String));
    expect(connection.state).toBe(HubConnectionState.Connected);
  });
});
