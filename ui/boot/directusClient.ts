// The content-server client, created when this module loads; used without signing in except
// by the prompt sharing, which logs in with credentials the writer types.
import { authentication, createDirectus, rest } from '@directus/sdk';
import { settings } from '../services/settings';

export const directusClient = createDirectus(settings.contentServerBaseUrl).with(rest()).with(authentication());

export default () => {};
