// The eight boot steps in their order. The message catalogue, the colours, the identity and the
// hub service are separate chunks loaded on demand; the others come with the main script.
import * as cloudApiBoot from './cloudApiBoot';
import * as directusClient from './directusClient';
import * as mdRenderer from './mdRenderer';
import * as htmlToMdRenderer from './htmlToMdRenderer';
import type { BootModuleImport } from './appInstance';

export const BOOT_STEP_NAMES = [
  'i18n',
  'cloudApiBoot',
  'colors',
  'firebase',
  'signalr',
  'directusClient',
  'mdRenderer',
  'htmlToMdRenderer',
] as const;

export const bootImports: BootModuleImport[] = [
  () => import('./i18n'),
  () => Promise.resolve(cloudApiBoot),
  () => import('./colors'),
  () => import('./firebase'),
  () => import('./signalr'),
  () => Promise.resolve(directusClient),
  () => Promise.resolve(mdRenderer),
  () => Promise.resolve(htmlToMdRenderer),
];
