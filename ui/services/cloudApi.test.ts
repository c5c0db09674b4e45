import { beforeEach, describe, expect, it, vi } from 'vitest';

const identity = vi.hoisted(() => ({ waitForCurrentUser: vi.fn() }));
vi.mock('./identity', () => identity);

import { cloudApi, cloudApiBaseUrl, getIdToken } from './cloudApi';

beforeEach(() => {
  identity.waitForCurrentUser.mockReset();
});

describe('backend client', () => {
  it('is bound to the base URL and carries no authorization default', () => {
    expect(cloudApiBaseUrl.endsWith('/')).toBe(true);
    expect(cloudApi.defaults.baseURL).toBe(cloudApiBaseUrl);
    const defaults = cloudApi.defaults.headers as unknown as Record<string, Record<string, unknown> | unknown>;
    for (const group of Object.values(defaults)) {
      if (group && typeof group === 'object') expect(Object.keys(group)).not.toContain('Authorization');
    }
    expect(Object.keys(defaults)).not.toContain('Authorization');
  });

  it('asks the current user for a fresh ID token, or gives null without a user', async () => {
    identity.waitForCurrentUser.mockResolvedValueOnce(null);
    expect(await getIdToken()).toBeNull();
    const user = { getIdToken: vi.fn().mockResolvedValue('token-1') };
    identity.waitForCurrentUser.mockResolvedValueOnce(user);
    expect(await getIdToken()).toBe('token-1');
    expect(user.getIdToken).toHaveBeenCalledWith();
  });
});
