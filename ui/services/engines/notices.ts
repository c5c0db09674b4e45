// The engines' notifications, as Quasar Notify options.
export interface NoticeAction {
  label: string;
  icon?: string;
  color?: string;
  handler: () => void;
}

export interface Notice {
  message: string;
  type?: 'negative' | 'positive' | 'warning' | 'info';
  color?: string;
  position: 'bottom-right' | 'top-right' | 'top' | 'bottom';
  closeBtn?: boolean;
  group?: boolean;
  timeout?: number;
  actions?: NoticeAction[];
}

export type Notify = (notice: Notice) => void;

export const NO_ENGINE_MESSAGE = 'Prompt cannot be executed, no execution engine found.';
export const NO_ENGINE_ERROR = 'Model is not downloaded or enabled.';
export const GUEST_MESSAGE =
  'Tolvane Cloud AI cannot be executed when signed in as guest. You can still provide API tokens.';
export const GUEST_ERROR = 'Tolvane Cloud AI prompting not available to guests. You can still provide API tokens.';
export const INPUT_TOO_LONG = 'Input text is too long for the model.';
export const ABORTED_BEFORE_START = 'Prompt was aborted.';

export const negativeNotice = (message: string): Notice => ({
  message,
  type: 'negative',
  position: 'bottom-right',
  closeBtn: true,
});

export const guestNotice = (openApiKeys: () => void): Notice => ({
  message: GUEST_MESSAGE,
  type: 'negative',
  position: 'bottom-right',
  closeBtn: true,
  actions: [{ label: 'API Keys', icon: 'settings', handler: openApiKeys }],
});

export const metaInfoNotice = (message: string): Notice => ({
  message,
  color: 'primary',
  position: 'bottom-right',
  group: false,
});

export const metaErrorNotice = (message: string): Notice => ({
  message,
  type: 'negative',
  position: 'bottom-right',
  group: false,
});
