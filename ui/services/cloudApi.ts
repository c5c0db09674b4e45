// The maker's backend: its base URL and the one shared HTTP client. The client carries no
// authorization default; each call that acts for the user puts the ID token in its own headers.
import axios, { type AxiosInstance } from 'axios';
import { settings } from './settings';
import { waitForCurrentUser } from './identity';

/** Base URL of the backend; backend paths are appended without a leading "/". */
export const cloudApiBaseUrl: string = settings.backendBaseUrl;

export const cloudApi: AxiosInstance = axios.create({ baseURL: cloudApiBaseUrl });

/** The current user's ID token (refreshed by the identity library when expired), or null without a user. */
export async function getIdToken(): Promise<string | null> {
  const user = await waitForCurrentUser();
  return user ? user.getIdToken() : null;
}
