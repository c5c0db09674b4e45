// Sharing one prompt to the content server's "Prompts" collection with a sync account. The
// account's e-mail and password are typed by the writer and kept in memory for the page's life;
// they are never stored. Everything outside (server, identity, dialogs) comes in through ports.
import { computed, shallowRef } from 'vue';
import type { QNotifyCreateOptions } from 'quasar';
import type { PromptDefinition } from '../lib/types';
import { contentErrorMessage, type SharedPromptItem } from '../services/contentServer';
import { portSlot } from '../lib/portSlot';

/** The "Prompts" collection as the signed-in sync account reaches it. */
export interface SharedPromptsApi {
  find(promptId: string): Promise<number | string | null>;
  create(item: SharedPromptItem): Promise<void>;
  update(id: number | string, item: SharedPromptItem): Promise<void>;
}

export interface SharingPorts {
  /** Whether this deployment's content server takes shared prompts at all. */
  offered: boolean;
  uid: () => string | null;
  /** JSON text of a list of exported prompts. */
  exportPrompts: (prompts: PromptDefinition[]) => string;
  /** Signs in; rejects when the server refuses the credentials. */
  signIn: (email: string, password: string) => Promise<SharedPromptsApi>;
  notify: (options: QNotifyCreateOptions) => void;
  /** OK: the entered text; Cancel: null. */
  askText: (message: string, value: string, type: 'text' | 'password') => Promise<string | null>;
}

/** A failure the writer has been told of already; callers show nothing more. */
export class ToldSharingError extends Error {}

const failure = (message: string): QNotifyCreateOptions => ({ message, color: 'negative', position: 'top' });
const success = (message: string, icon: string): QNotifyCreateOptions => ({ message, color: 'positive', position: 'top', icon });

export function createPromptSharing(ports: SharingPorts) {
  // a shallow ref, so the editors show "Share" as soon as both are set
  const credentials = shallowRef({ email: '', password: '' });
  let signedIn: Promise<SharedPromptsApi> | null = null;

  const isSyncConfigured = computed(() => ports.offered && credentials.value.email !== '' && credentials.value.password !== '');

  function syncClient(): Promise<SharedPromptsApi> {
    if (!isSyncConfigured.value) {
      ports.notify(failure('Sync credentials not configured'));
      return Promise.reject(new ToldSharingError('Sync credentials not configured'));
    }
    if (!signedIn) {
      const { email, password } = credentials.value;
      signedIn = ports.signIn(email, password).catch((error: unknown) => {
        signedIn = null;
        console.error('Failed to authenticate sync account:', error);
        throw new Error(contentErrorMessage(error) ?? 'Failed to authenticate sync account');
      });
    }
    return signedIn;
  }

  async function sharePromptToMarketplace(prompt: PromptDefinition): Promise<void> {
    const uid = ports.uid();
    if (!uid) {
      ports.notify(failure('You must be logged in to share prompts'));
      throw new ToldSharingError('You must be logged in to share prompts');
    }
    const exported = JSON.parse(ports.exportPrompts([prompt])) as Record<string, unknown>[];
    const record = exported.length === 1 ? exported[0] : exported;
    const item: SharedPromptItem = {
      promptId: String((exported[0] as { id?: unknown } | undefined)?.id ?? ''),
      name: prompt.title,
      data: JSON.stringify(record),
      created_by: uid,
    };
    const api = await syncClient();
    try {
      const existing = await api.find(item.promptId);
      if (existing !== null) {
        await api.update(existing, item);
        ports.notify(success('Prompt updated successfully in Tolvane Hub', 'mdi-cloud-check'));
      } else {
        await api.create(item);
        ports.notify(success('Prompt shared successfully to Tolvane Hub', 'mdi-cloud-upload'));
      }
    } catch (error) {
      // an expired or revoked sign-in is not kept: the next share signs in again
      signedIn = null;
      throw new Error(contentErrorMessage(error) ?? 'Unknown error');
    }
  }

  async function configureSyncCredentials(): Promise<boolean> {
    const email = await ports.askText('Enter email for the account with permission to sync to Tolvane Hub', credentials.value.email, 'text');
    if (email === null) return false;
    const password = await ports.askText('Enter password for the sync account', credentials.value.password, 'password');
    if (password === null) return false;
    credentials.value = { email, password };
    signedIn = null;
    ports.notify(success('Sync credentials configured', 'mdi-check'));
    return true;
  }

  return { sharePromptToMarketplace, isSyncConfigured, configureSyncCredentials, syncOffered: ports.offered };
}

/** Filled by the composition root (ui/boot/composition.ts) at start. */
export const sharingPorts = portSlot<SharingPorts>('PromptSharing');

let shared: ReturnType<typeof createPromptSharing> | null = null;

/** One sharing for the page: the credentials and the signed-in client serve every prompt card. */
export function usePromptSharing() {
  shared ??= createPromptSharing(sharingPorts.get());
  return shared;
}
