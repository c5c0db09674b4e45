import { setupMarkdownRenderer } from '../lib/conversions';

export default () => {
  setupMarkdownRenderer();
};
