// Picks a picture for a page and uploads it to the backend: through the shell's open dialog in
// the desktop application, through a file input in a browser.
import { apiUploadImageRaw } from '../../services/backend';
import { pickBrowserFile, pickOpenPath, readBinaryFileAt, runsInDesktopApp } from '../../services/shell';
import { bytesToBase64 } from '../../lib/conversions';

export interface Uploader {
  uid: string;
  getIdToken(): Promise<string>;
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error('Failed to read file'));
    reader.readAsDataURL(file);
  });
}

/** Base64 of the picked picture without any data-URL prefix; null when nothing was picked. */
async function pickImageData(): Promise<string | null> {
  if (runsInDesktopApp()) {
    const path = await pickOpenPath({ multiple: false, directory: false });
    if (!path) return null;
    return bytesToBase64(await readBinaryFileAt(path));
  }
  const file = await pickBrowserFile('image/*');
  if (!file) return null;
  const dataUrl = await readAsDataUrl(file);
  return dataUrl.slice(dataUrl.indexOf(',') + 1);
}

/** The uploaded picture's address, or null when nothing was picked or the upload failed. */
export async function pickAndUploadPageImage(user: Uploader): Promise<string | null> {
  const token = await user.getIdToken();
  try {
    const data = await pickImageData();
    if (data === null) return null;
    const url = await apiUploadImageRaw(token, data, user.uid);
    return url || null;
  } catch (error) {
    // the backend client has shown its own notification
    console.error('Failed to upload file:', error);
    return null;
  }
}
