// The tokenizer's own thread: building its vocabulary takes a long moment that the page's thread
// must not wait through.
import { tokenRequestHandler, type TokenAnswer, type TokenRequest } from './protocol';

const scope = self as unknown as { postMessage(answer: TokenAnswer): void; onmessage: ((event: MessageEvent<TokenRequest>) => void) | null };
const handle = tokenRequestHandler((answer) => scope.postMessage(answer));
scope.onmessage = (event) => void handle(event.data);
