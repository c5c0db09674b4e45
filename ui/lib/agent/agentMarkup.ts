// The markup an agent's call puts into a page: never an image that loads from an address,
// except one the page already showed.
import { imageSources, stripRemoteImages, type StrippedImages } from '../text/remoteImages';

/** An edit's new passage; images the page already holds (anywhere) may stay. */
export function agentPassage(newString: string, pageContent: string): StrippedImages {
  return stripRemoteImages(newString, imageSources(pageContent));
}

/** A new page's content. */
export function agentPageContent(content: string): StrippedImages {
  return stripRemoteImages(content);
}

/** Told to the model, so that it does not try again. */
export function leftOutNote(dropped: string[]): string {
  return dropped.length ? ' Remote images were left out: ' + dropped.join(', ') + '.' : '';
}

/** Shown to the writer beside what the call would write. */
export function leftOutLine(dropped: string[]): string {
  return dropped.length ? 'Remote images left out: ' + dropped.join(', ') : '';
}
