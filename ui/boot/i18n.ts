import { createI18n } from 'vue-i18n';
import messages from '../i18n';
import type { BootContext } from './appInstance';

export default ({ app }: BootContext) => {
  const i18n = createI18n({ legacy: false, locale: 'en-US', globalInjection: true, messages });
  app.use(i18n);
};
