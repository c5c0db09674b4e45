import { describe, expect, it, vi } from 'vitest';
import type { ImageUploader } from '../../services/images';
import { uploadAndInsert } from './imageInsert';

const writer: ImageUploader = { uid: 'u1', getIdToken: async () => 'token' };

describe('an image upload from the "Insert Image" menu', () => {
  it.each([
    ['a stored image goes in', writer, async () => 'https://images.example/u1/a.png', true, ['https://images.example/u1/a.png']],
    ['nothing picked inserts nothing', writer, async () => null, false, []],
    ['a failed upload inserts nothing', writer, async () => Promise.reject(new Error('413')), false, []],
  ])('%s', async (_case, user, upload, inserted, images) => {
    const put: string[] = [];
    expect(await uploadAndInsert({ currentUser: () => user, upload, insert: (src) => put.push(src) })).toBe(inserted);
    expect(put).toEqual(images);
  });

  it('asks for a signed-in writer first and stops without one', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const upload = vi.fn(async () => 'https://images.example/x.png');
    const put: string[] = [];
    expect(await uploadAndInsert({ currentUser: () => null, upload, insert: (src) => put.push(src) })).toBe(false);
    expect(log).toHaveBeenCalledWith('No user logged in');
    expect(upload).not.toHaveBeenCalled();
    expect(put).toEqual([]);
    log.mockRestore();
  });
});
