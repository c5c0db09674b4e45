import { describe, expect, it } from 'vitest';
import { createI18n } from 'vue-i18n';
import messages from './index';

describe('the message catalogue', () => {
  const i18n = createI18n({ legacy: false, locale: 'en-US', messages });
  const t = i18n.global.t;
  const parameters = Object.keys(messages['en-US'].tooltips.parameters);

  it.each(parameters)('renders the help text of %s as written', (key) => {
    const text = (messages['en-US'].tooltips.parameters as Record<string, string>)[key];
    expect(t(`tooltips.parameters.${key}`)).toBe(text);
  });

  it('keeps the quoted markers of the search prefix help', () => {
    expect(t('tooltips.parameters.searchPrefix')).toContain('(e.g., "//" for comments, "TODO:" for tasks)');
    expect(t('failed')).toBe('Action failed');
  });
});
