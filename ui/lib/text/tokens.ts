import llamaTokenizer from 'llama-tokenizer-js';

/**
 * Token ids with the tokenizer's defaults (a beginning-of-sequence token and a
 * leading space). The vocabulary is built once, when the library is first loaded.
 */
export function encodeTokens(text: string): number[] {
  if (!text) return [];
  return llamaTokenizer.encode(text);
}
