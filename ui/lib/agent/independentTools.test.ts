// @vitest-environment jsdom
import { afterAll, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../../components/editor/editorExtensions';
import { executeIndependentAgentTool, findPositionsForHtmlMatch } from './independentTools';

const editor = new Editor({
  element: document.createElement('div'),
  content: '<p>Alpha beta.</p><p>Gamma   delta &amp; more.</p>',
  extensions: createEditorExtensions(() => ''),
});
afterAll(() => editor.destroy());
const doc = editor.state.doc;
const textOf = (range: { from: number; to: number } | null) => (range ? doc.textBetween(range.from, range.to) : null);

describe('where an HTML passage lies in the editor', () => {
  it.each([
    ['the exact text', '<p>Alpha beta.</p>', 'Alpha beta.'],
    ['a passage whose blanks differ', '<p>Gamma\n   delta</p>', 'Gamma delta'],
    ['an entity: its first 100 characters hold it too, so no range', '<p>delta &amp; more.</p>', null],
    ['text that is not there', '<p>Omega</p>', null],
    ['only tags', '<p></p>', null],
  ])('%s', (_name, passage, expected) => {
    const html = 'prefix ' + passage + ' suffix';
    expect(textOf(findPositionsForHtmlMatch(doc, html, 7, passage.length))).toBe(expected);
  });
});

describe('the modify and stop tools', () => {
  const page = '<p>Alpha beta.</p><p>Alpha beta.</p><p>Gamma   delta &amp; more.</p>';
  const args = (old: string, next = '<p>n</p>', reasoning = 'r') => ({ old_string: old, new_string: next, reasoning });
  it.each([
    ['missing argument', 'modify', { old_string: 'x', new_string: 'y' }, page, 'Missing required arguments: old_string, new_string, and reasoning are all required'],
    ['no open page', 'modify', args('<p>x</p>'), null, 'No file is currently open'],
    ['blank page', 'modify', args('<p>x</p>'), '  ', 'Document is empty'],
    ['absent passage', 'modify', args('<p>Zeta</p>'), page, 'Could not find the exact HTML text'],
    ['two matches', 'modify', args('<p>Alpha beta.</p>'), page, 'Found multiple matches'],
    ['no place in the editor', 'modify', args('<p>Gamma   delta &amp; more.</p>'), page.replace('Gamma', 'Gamme'), 'Could not find the exact'],
    ['stop without reasoning', 'stop', {}, page, 'Missing reasoning for stop'],
    ['unknown tool', 'erase', {}, page, 'Unknown tool: erase'],
  ])('%s', (_name, tool, toolArgs, pageHtml, error) => {
    const outcome = executeIndependentAgentTool(tool, toolArgs, { pageHtml, doc });
    expect((outcome as { error: string }).error).toContain(error);
  });

  it('a unique passage gives its editor range and changes nothing', () => {
    const html = editor.getHTML();
    const outcome = executeIndependentAgentTool('modify', args('<p>Alpha beta.</p>', '<p>A.</p>'), { pageHtml: html, doc });
    expect(outcome).toMatchObject({ success: true, action: 'modify', matchIndex: 0, matchLength: 18, newContent: '<p>A.</p>' });
    expect(textOf(outcome as { from: number; to: number })).toBe('Alpha beta.');
    expect(editor.getHTML()).toBe(html);
  });
});
