// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pickAndUploadPageImage } from './pageImage';

const backend = vi.hoisted(() => ({ upload: vi.fn() }));
vi.mock('../../services/backend', () => ({ apiUploadImageRaw: backend.upload }));

const browserPick = vi.hoisted(() => ({ file: null as File | null }));
vi.mock('../../services/shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/shell')>()),
  pickBrowserFile: async () => browserPick.file,
}));

const user = { uid: 'u1', getIdToken: async () => 'token-1' };
const pngBytes = [0x89, 0x50, 0x4e, 0x47];
const pngBase64 = 'iVBORw==';

/** The shell's bridge answering the open dialog with a path and the file read with bytes. */
function installShell(pickedPath: string | null) {
  const calls: string[] = [];
  window.shellBridge = {
    invokeShell: async (command: string) => {
      calls.push(command);
      if (command === 'dialog|open') return pickedPath;
      if (command === 'fs|read_file') return Uint8Array.from(pngBytes);
      throw new Error(`unexpected ${command}`);
    },
    registerCallback: () => 0,
    unregisterCallback: () => {},
  };
  return calls;
}

beforeEach(() => {
  backend.upload.mockReset();
  backend.upload.mockResolvedValue('http://127.0.0.1:5050/images/1.png');
  browserPick.file = null;
});
afterEach(() => {
  delete window.shellBridge;
  vi.restoreAllMocks();
});

describe('a page picture', () => {
  it('in the desktop application is read from the picked path and sent as bare base64', async () => {
    const calls = installShell('/home/ann/cover.png');
    expect(await pickAndUploadPageImage(user)).toBe('http://127.0.0.1:5050/images/1.png');
    expect(calls).toEqual(['dialog|open', 'fs|read_file']);
    expect(backend.upload).toHaveBeenCalledWith('token-1', pngBase64, 'u1');
  });

  it('in a browser is sent without its data-URL prefix', async () => {
    browserPick.file = new File([Uint8Array.from(pngBytes)], 'cover.png', { type: 'image/png' });
    await pickAndUploadPageImage(user);
    expect(backend.upload).toHaveBeenCalledWith('token-1', pngBase64, 'u1');
  });

  it.each([
    { name: 'a cancelled desktop dialog', setUp: () => installShell(null) },
    { name: 'a cancelled file input', setUp: () => {} },
  ])('is not sent after $name', async ({ setUp }) => {
    setUp();
    expect(await pickAndUploadPageImage(user)).toBeNull();
    expect(backend.upload).not.toHaveBeenCalled();
  });

  it('that fails to upload is logged and leaves no address', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    installShell('/home/ann/cover.png');
    backend.upload.mockRejectedValue(new Error('Image upload failed.'));
    expect(await pickAndUploadPageImage(user)).toBeNull();
    expect(errors).toHaveBeenCalledWith('Failed to upload file:', expect.any(Error));
  });
});
