// What the page and the tokenizer's worker say to each other, and the worker's side of it, kept
// apart from the worker's entry so that it runs in a unit test without a worker.
import { countTokens, encodeTokens, loadTokenizer } from '../../lib/text/tokens';

export type TokenRequest =
  | { id: number; kind: 'load' }
  /** The start of the text of the request with this id that follows. */
  | { id: number; kind: 'part'; text: string }
  | { id: number; kind: 'length'; text: string }
  | { id: number; kind: 'count'; text: string };

/** `value`: the number of tokens (null for a count given up since a later one was asked); `error`: why it failed. */
export type TokenAnswer = { id: number; value: number | null } | { id: number; error: string };

// The count of a long page rests between its steps four times as long as it worked: on a machine
// of two cores it would otherwise take one from the page while the page itself is still loading
// (a 20 MB page opened twice as slowly). A page of ordinary length is counted in one step.
const COUNT_REST_MS = 16;
const rest = () => new Promise<void>((resolve) => setTimeout(resolve, COUNT_REST_MS));

/** Answers the page's requests in the worker: a count asked later makes an earlier one still running stop. */
export function tokenRequestHandler(post: (answer: TokenAnswer) => void): (request: TokenRequest) => Promise<void> {
  let latestCount = 0;
  const parts = new Map<number, string[]>();
  return async (request) => {
    const { id } = request;
    if (request.kind === 'part') {
      parts.set(id, [...(parts.get(id) ?? []), request.text]);
      return;
    }
    const start = parts.get(id);
    parts.delete(id);
    const text = 'text' in request && start ? start.join('') + request.text : 'text' in request ? request.text : '';
    if (request.kind === 'count') latestCount = id;
    try {
      await loadTokenizer();
      if (request.kind === 'load') post({ id, value: 0 });
      else if (request.kind === 'length') post({ id, value: encodeTokens(text).length });
      else post({ id, value: await countTokens(text, () => latestCount !== id, rest) });
    } catch (error) {
      post({ id, error: error instanceof Error ? error.message : String(error) });
    }
  };
}
