// Image uploads shared by the page tree and the editor: the backend stores the picture and
// answers its address.
import { apiUploadImage, apiUploadImageRaw, showNotification } from './backend';
import { pickBrowserFile } from './shell';

export interface ImageUploader {
  uid: string;
  getIdToken(): Promise<string>;
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(new Error('Failed to read file'));
    reader.readAsDataURL(file);
  });
}

/** Answers the stored image's URL, or null when the writer picked nothing. */
export async function uploadImageFromFile(user: ImageUploader): Promise<string | null> {
  const token = await user.getIdToken();
  const file = await pickBrowserFile('image/*');
  if (!file) return null;
  const dataUrl = await readAsDataUrl(file);
  const data = dataUrl.slice(dataUrl.indexOf(',') + 1);
  try {
    return await apiUploadImageRaw(token, data, user.uid);
  } catch (error) {
    console.error('Failed to upload image:', error);
    showNotification({ type: 'negative', message: 'Failed to upload image from file', position: 'top' });
    throw error;
  }
}

/** Answers the URL of the backend's copy, or null for a blank address. */
export async function uploadImageFromUrl(user: ImageUploader, url: string | null | undefined): Promise<string | null> {
  if (!url || url.trim() === '') {
    showNotification({ type: 'warning', message: 'Please enter a valid image URL', position: 'top' });
    return null;
  }
  const token = await user.getIdToken();
  try {
    return await apiUploadImage(token, url, user.uid);
  } catch (error) {
    console.error('Failed to upload image from URL:', error);
    showNotification({ type: 'negative', message: 'Failed to upload image from URL', position: 'top' });
    throw error;
  }
}
