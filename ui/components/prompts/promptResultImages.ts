// A generated image goes to the backend before it reaches a page: pages keep the backend's address.
import { apiUploadImage } from '../../services/backend';
import { identityAuth } from '../../services/identity';

/** The stored copy's address, or null when nobody is signed in or the upload failed. */
export async function uploadResultImage(url: string | undefined): Promise<string | null> {
  const user = identityAuth()?.currentUser;
  if (!url || !user) return null;
  try {
    const token = await user.getIdToken();
    return (await apiUploadImage(token, url, user.uid)) || null;
  } catch (error) {
    // the backend client has shown "Image upload failed."
    console.error('[PromptResult] Image upload failed:', error);
    return null;
  }
}
