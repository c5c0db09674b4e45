import { describe, expect, it } from 'vitest';
import { createDefaultToolApprovalSettings } from '../settings/userSettings';
import { mergeToolApprovalSettings, needsApproval } from './approval';

describe('tool approval settings', () => {
  it.each([
    ['a saved choice over a default', { editDocument: false }, { editDocument: false, createFile: true }],
    ['a saved blob without the newer tools', { readFile: true }, { readFile: true, createFile: true, editDocument: true }],
    ['values that are not true or false', { createFile: 'no', editDocument: null }, { createFile: true, editDocument: true }],
    ['something that is not a map', ['editDocument'], { editDocument: true }],
  ])('merge key by key: %s', (_n, saved, expected) => {
    const merged = mergeToolApprovalSettings(createDefaultToolApprovalSettings(), saved);
    expect(merged).toMatchObject(expected);
    expect(Object.keys(merged).sort()).toEqual(Object.keys({ ...createDefaultToolApprovalSettings(), ...(Array.isArray(saved) ? {} : saved) }).sort());
  });

  it.each([
    ['readFile', {}, false],
    ['editDocument', {}, true],
    ['someNewTool', {}, true],
    ['editDocument', { editDocument: false }, false],
    ['search', { search: true }, true],
  ])('%s with %o asks first: %s', (tool, settings, asks) => {
    expect(needsApproval(settings, tool)).toBe(asks);
  });
});
