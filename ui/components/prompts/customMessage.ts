// Asks the writer for the message that goes with a card's text to the agent chat.
import { Dialog } from 'quasar';

/** The trimmed message, or null when the writer cancelled or typed nothing. */
export function askCustomMessage(): Promise<string | null> {
  return new Promise((resolve) => {
    Dialog.create({
      title: 'Custom Message',
      message: 'Enter your custom message for the AI agent:',
      prompt: { model: '', type: 'textarea', attrs: { rows: 4 } } as never,
      cancel: true,
      persistent: true,
    })
      .onOk((value: string) => resolve(value?.trim() ? value.trim() : null))
      .onCancel(() => resolve(null));
  });
}
