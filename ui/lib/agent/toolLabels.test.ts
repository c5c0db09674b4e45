import { describe, expect, it } from 'vitest';
import { allowLabel, approvalDescription, isErrorResult, shownResult, toolHeadline, toolLabel } from './toolLabels';

const names = { pageTitle: (id: string) => (id === 'p1' ? 'Chapter 1' : null), promptTitle: (id: string) => (id === 'q1' ? 'Polish' : null) };
const call = (name: string, args: object | string) => ({
  id: 'c',
  type: 'function' as const,
  function: { name, arguments: typeof args === 'string' ? args : JSON.stringify(args) },
});

describe('how tool calls read in the chat', () => {
  it.each([
    ['readFile', { fileId: 'p1' }, 'Read full content of "Chapter 1"', 'Read File - Chapter 1 (full)'],
    ['readFile', { fileId: 'abcdefghijk', readType: 'summary' }, 'Read summary content of "abcdefgh..."', 'Read File - abcdefgh... (summary)'],
    ['search', { searchQuery: 'rain', contextType: 'Notes', searchType: 'title' }, '"rain" in Notes files (title only)', 'Search - "rain" in Notes (title)'],
    ['search', { searchQuery: 'rain', searchType: 'all' }, '"rain"', 'Search - "rain"'],
    ['listProjectFiles', {}, 'List all project files', 'List Project Files'],
    ['executeAIPrompt', { promptId: 'q1' }, 'Execute prompt "Polish"', 'Execute AI Prompt - Polish'],
    ['editDocument', {}, 'Edit text in current file', 'Edit Document (current file)'],
    ['setFileSummary', {}, 'Update current file summary', 'Set File Summary (current file)'],
    ['createFile', { contextType: 'Places' }, 'Create "Untitled" in Places', 'Create File (Places)'],
    ['frobnicate', {}, 'Execute frobnicate tool', 'frobnicate'],
    ['readFile', '{not json', 'Read full content of file', 'Read File'],
  ])('%s %o', (name, args, description, headline) => {
    expect(approvalDescription(call(name, args), names)).toBe(description);
    expect(toolHeadline(call(name, args), names)).toBe(headline);
  });

  it('names unknown tools', () => {
    expect(toolLabel(undefined)).toMatchObject({ card: 'Unknown Tool', icon: 'mdi-tools', color: 'grey' });
    expect(toolLabel('search')).toMatchObject({ card: 'Search Project Files', approval: 'Search' });
  });

  it.each([
    ['Error: File with ID x not found', true],
    ['  failed to run', true],
    ['{"success": false}', true],
    ['{"error": "x"}', true],
    ['{"prompts": [], "totalCount": 0}', false],
    ['PROJECT FILES:', false],
    ['42', false],
  ])('%j is an error: %s', (text, error) => {
    expect(isErrorResult(text)).toBe(error);
  });

  it('cuts long results to 500 characters unless expanded', () => {
    const long = 'x'.repeat(600);
    expect(shownResult(long, false)).toBe('x'.repeat(500) + '...');
    expect(shownResult(long, true)).toBe(long);
    expect(shownResult('short', false)).toBe('short');
  });

  it.each([
    [1, 1, 'Allow'],
    [2, 2, 'Allow All (2)'],
    [2, 1, 'Allow Selected (1)'],
    [3, 0, 'Allow Selected (0)'],
  ])('%i calls with %i ticked: %s', (total, ticked, label) => {
    expect(allowLabel(total, ticked)).toBe(label);
  });
});
