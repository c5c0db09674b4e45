// A growing answer split into blocks that are finished (they ended at a blank line outside a
// code fence, and never change again) and the open block at the end, which still grows.
import { lastClosedBlockEnd } from '../prompt/streamedMarkdown';

export class StreamBlocks {
  private closedTo = 0;
  private source = '';

  /** The text of the blocks newly finished since the last call, and the open tail. A text that
   * does not continue the last one starts over (`restart`). */
  update(text: string): { restart: boolean; closed: string; open: string } {
    let restart = false;
    if (!text.startsWith(this.source.slice(0, this.closedTo))) {
      this.closedTo = 0;
      restart = true;
    }
    this.source = text;
    const cut = lastClosedBlockEnd(text, this.closedTo);
    const closed = text.slice(this.closedTo, cut);
    this.closedTo = Math.max(this.closedTo, cut);
    return { restart, closed, open: text.slice(this.closedTo) };
  }
}
