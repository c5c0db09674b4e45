// The answer both streaming benches read: 4,000 one-token pieces of Markdown-like text, scripted
// on the LM Studio stand-in.
export const TOKENS = 4000;

// words, some emphasis, a paragraph break every 60 tokens
export const pieces = Array.from({ length: TOKENS }, (_, i) => (i % 60 === 59 ? '\n\n' : i % 17 === 0 ? ' **bold**' : ' word' + (i % 10)));

export async function scriptAnswer(lmStudioUrl: string): Promise<void> {
  const res = await fetch(`${lmStudioUrl}/__control/script`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ target: 'lmstudio', answers: [{ text: pieces, pieceDelayMs: 0 }] }),
  });
  if (!res.ok) throw new Error(`scripting failed: ${res.status}`);
}
