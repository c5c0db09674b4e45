// Renders a growing Markdown answer without rendering all of it again for every frame: blocks
// that ended at a blank line (outside a code fence) are rendered once and kept; only the open
// block at the end is rendered anew.
const FENCE = /^ {0,3}(```|~~~)/;

export class StreamedMarkdown {
  private source = '';
  private html = '';

  constructor(private readonly render: (markdown: string) => string) {}

  update(text: string): string {
    if (!text.startsWith(this.source)) {
      this.source = '';
      this.html = '';
    }
    const cut = lastClosedBlockEnd(text, this.source.length);
    if (cut > this.source.length) {
      this.html += this.render(text.slice(this.source.length, cut));
      this.source = text.slice(0, cut);
    }
    const rest = text.slice(this.source.length);
    return rest.trim() ? this.html + this.render(rest) : this.html;
  }
}

/** The end of the last blank line after `from` that lies outside a code fence, or `from`. */
export function lastClosedBlockEnd(text: string, from: number): number {
  let inFence = false;
  let best = from;
  let lineStart = from;
  let previousBlank = false;
  while (lineStart < text.length) {
    const nl = text.indexOf('\n', lineStart);
    if (nl < 0) break;
    const line = text.slice(lineStart, nl);
    if (FENCE.test(line)) inFence = !inFence;
    const blank = line.trim() === '';
    if (blank && !inFence && !previousBlank && lineStart > from) best = nl + 1;
    previousBlank = blank;
    lineStart = nl + 1;
  }
  return best;
}
