import { describe, expect, it } from 'vitest';
import { createDocumentNode } from '../pageTree';
import type { ColoredLabel, ProjectFile, PromptDefinition } from '../types';
import { freeLabel, labelProblem, renameInPages, renameInPrompts } from './coloredLists';

const list = (...names: string[]): ColoredLabel[] => names.map((label) => ({ label, color: 'blue' }));

describe('a name for a list entry', () => {
  const entries = list('Draft', 'Final');
  it.each([
    ['another free name', 'Edited', null],
    ['its own name in other letters', 'DRAFT', null],
    ['nothing', '', 'A name cannot be empty.'],
    ['only spaces', '   ', 'A name cannot be empty.'],
    ['the name of another entry', 'Final', '"Final" is already in the list.'],
    ['another entry in other case and padding', '  final ', '"final" is already in the list.'],
  ])('%s', (_, text, problem) => {
    expect(labelProblem(entries, entries[0], text)).toBe(problem);
  });

  it.each([
    [[], 'New Label'],
    [['New Label'], 'New Label 2'],
    [['New Label', 'new label 2'], 'New Label 3'],
  ])('an added entry next to %j is named %s', (names, expected) => {
    expect(freeLabel(list(...names), 'New Label')).toBe(expected);
  });
});

function page(title: string, fields: Partial<ProjectFile>): ProjectFile {
  return { ...createDocumentNode(title), ...fields };
}

describe('a rename reaching the pages', () => {
  it('renames labels, states and context types of the pages that carry the old name only', () => {
    const pages = [
      page('Tagged', { labels: list('Red', 'Draft') }),
      page('Stated', { state: { label: 'Draft', color: 'grey' } }),
      page('In context', { settings: { contextType: { label: 'Draft', color: 'teal' } } }),
      page('Other', { labels: list('Drafts'), state: { label: 'Done', color: 'green' } }),
    ];
    const cases = [
      ['labels', ['Tagged']],
      ['statuses', ['Stated']],
      ['contextTypes', ['In context']],
    ] as const;
    for (const [kind, titles] of cases) {
      expect(renameInPages(pages, kind, 'Draft', `Draft ${kind}`).map((p) => p.title)).toEqual(titles);
    }
    expect(pages[0].labels.map((l) => l.label)).toEqual(['Red', 'Draft labels']);
    expect(pages[1].state).toEqual({ label: 'Draft statuses', color: 'grey' });
    expect(pages[2].settings?.contextType).toEqual({ label: 'Draft contextTypes', color: 'teal' });
    expect(pages[3].labels[0].label).toBe('Drafts');
    expect(pages[3].state).toEqual({ label: 'Done', color: 'green' });
  });

  it('leaves pages without a state or settings as they are', () => {
    const bare = [page('Bare', { state: '' }), page('Null', { state: null })];
    expect(renameInPages(bare, 'statuses', 'Draft', 'New')).toEqual([]);
    expect(renameInPages(bare, 'contextTypes', 'Draft', 'New')).toEqual([]);
  });
});

function prompt(fields: Partial<PromptDefinition>): PromptDefinition {
  return { id: 'p', title: 'P', modelId: 'm', promptType: 'general', ...fields } as PromptDefinition;
}

describe('a rename reaching the prompts', () => {
  it.each([
    ['promptCategories', { category: 'Text' }, { category: 'Prose' }],
    ['promptFolders', { folder: 'Text' }, { folder: 'Prose' }],
    ['promptCategories', { folder: 'Text' }, null],
    ['promptFolders', { category: 'Text' }, null],
  ] as const)('%s: %j becomes %j', (kind, fields, expected) => {
    const one = prompt({ ...fields });
    const changed = renameInPrompts([one], kind, 'Text', 'Prose');
    expect(changed).toEqual(expected ? [one] : []);
    expect(one).toMatchObject(expected ?? fields);
  });

  it('renames the context type in agent contexts and "Add to Context" actions, nothing else', () => {
    const one = prompt({
      agentDefaultContextTypes: ['Context Type Text', { value: 'Context Type Summary Text', extra: 1 }, 'Context Type Textual', 'Current File'],
      actions: [
        { title: 'Keep', type: 'Add to Context', typeParameter: 'Text' },
        { title: 'Ask', type: 'Run Prompt', typeParameter: 'Text' },
      ],
    });
    const untouched = prompt({ agentDefaultContextTypes: ['Context Type Textual'] });
    expect(renameInPrompts([one, untouched], 'contextTypes', 'Text', 'Prose')).toEqual([one]);
    expect(one.agentDefaultContextTypes).toEqual([
      'Context Type Prose',
      { value: 'Context Type Summary Prose', extra: 1 },
      'Context Type Textual',
      'Current File',
    ]);
    expect(one.actions?.map((a) => a.typeParameter)).toEqual(['Prose', 'Text']);
    expect(untouched.agentDefaultContextTypes).toEqual(['Context Type Textual']);
  });
});
