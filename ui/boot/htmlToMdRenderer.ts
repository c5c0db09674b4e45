import { setupHtmlToMarkdown } from '../lib/conversions';

export default () => {
  setupHtmlToMarkdown();
};
