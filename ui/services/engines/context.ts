import type {
  ConstructedPrompt,
  LanguageOption,
  PromptRequest,
  PromptResultRecord,
} from '../../lib/prompt/records';
import type { LastPromptEntry } from './requestConsole';
import type { Notify } from './notices';
import type { KeyLookup, ProviderUrls } from './choice';

export interface ImageGenerationRequest {
  modelName: string;
  prompt: string;
  number: number;
  size: string;
  quality: string;
}

/** What the engines need from the rest of the application; tests hand in their own. */
export interface EngineDeps extends KeyLookup {
  urls: ProviderUrls & { cloudApiBaseUrl: string };
  getIdToken(): Promise<string | null>;
  isGuest(): boolean;
  notify: Notify;
  openApiKeysSettings(): void;
  pushLastPrompt(entry: LastPromptEntry): LastPromptEntry;
  countTokens(text: string): Promise<number>;
  toPromptText(html: string): string;
  /** Languages chosen in the run dialog. */
  dialogLanguages(): { source?: LanguageOption | null; target?: LanguageOption | null };
  openPromptUiDialog(result: PromptResultRecord): void;
  generateImage(req: ImageGenerationRequest, signal: AbortSignal): Promise<{ url: string }[]>;
  generateImageAtUrl(url: string, prompt: string, signal: AbortSignal): Promise<{ images?: string[] } | null>;
  fetch?: typeof fetch;
}

/** One engine call: the request, its live result, the construction and its console entry. */
export interface EngineCall {
  request: PromptRequest;
  result: PromptResultRecord;
  constructed: ConstructedPrompt;
  signal: AbortSignal;
  controller: AbortController;
  deps: EngineDeps;
  /** Set by the engine before it sends, so failures can be noted on it. */
  entry?: LastPromptEntry;
}

export function appendPiece(call: EngineCall, piece: string): void {
  const r = call.result;
  r.waitingForResponse = false;
  if (!piece) {
    call.request.onOutput?.(r.text, piece, false, false, call.request, r);
    return;
  }
  r.text += piece;
  r.originalText += piece;
  call.request.onOutput?.(r.text, piece, false, false, call.request, r);
}

export function finishOutput(call: EngineCall): void {
  call.request.onOutput?.(call.result.text, null, true, false, call.request, call.result);
}

export const toWireMessages = (c: ConstructedPrompt) =>
  c.textMessages.map((m) => ({ role: m.type, content: m.text }));
