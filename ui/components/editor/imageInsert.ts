// The "Insert Image" menu's uploads: the backend stores the picture and the editor shows its copy.
import type { ImageUploader } from '../../services/images';

export interface ImageInsertDeps {
  currentUser(): ImageUploader | null;
  upload(user: ImageUploader): Promise<string | null>;
  insert(src: string): void;
}

/** True when an image went in; the menu stays open otherwise, for another try. */
export async function uploadAndInsert(deps: ImageInsertDeps): Promise<boolean> {
  const user = deps.currentUser();
  if (!user) {
    console.log('No user logged in');
    return false;
  }
  let src: string | null;
  try {
    src = await deps.upload(user);
  } catch {
    // the upload itself has told the writer and logged why
    return false;
  }
  if (!src) return false;
  deps.insert(src);
  return true;
}
