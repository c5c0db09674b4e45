// The sign-in asks for the cloud projects before it opens the project selection, so that the
// request is on its way while the selection is drawn; the selection's first showing takes it.
import { apiListProjects, type CloudProjectSummary } from '../../services/backend';

let ahead: Promise<CloudProjectSummary[]> | null = null;

/** Sends the request for the list with the signed-in user's ID token. */
export function listProjectsAhead(token: string): void {
  const listing = apiListProjects(token);
  // a failure is shown by the backend client; the selection that takes it goes on as after its own request
  listing.catch(() => undefined);
  ahead = listing;
}

/** The list asked for ahead, once; null when none is waiting. */
export function takeProjectsListedAhead(): Promise<CloudProjectSummary[]> | null {
  const listing = ahead;
  ahead = null;
  return listing;
}
