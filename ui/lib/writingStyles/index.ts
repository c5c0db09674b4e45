export * from './types';
export * from './tags';
export * from './filter';
export { builtInWritingStyles, defaultWritingStyleName } from './catalogue';
