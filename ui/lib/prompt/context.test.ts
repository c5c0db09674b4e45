import { describe, expect, it } from 'vitest';
import {
  buildContextBlock,
  contextCurrentAndChildrenFiles,
  contextCurrentFile,
  contextCurrentFileSummary,
  contextPreviousText,
  contextSelectedText,
  createDynamicContextItem,
  resolveContextIds,
  sortByOrder,
} from './context';
import type { ContextItem } from './records';
import { editor, page, project, tagStrippingTools } from '../../test-support/promptFixtures';
import { sketch, type Sketch } from '../../test-support/records';

const vars = [
  { title: 'Hero', value: 'Ann' },
  { title: 'Empty', value: '' },
];
const types = [{ label: 'Place', color: 'red' }, { label: 'Lore' }];

describe('resolving saved context ids', () => {
  it.each<[string, unknown[], Partial<ContextItem>[]]>([
    ['a set variable', ['Variable Hero'], [{ id: 'Variable Hero', label: 'Variable: Hero', contextType: 'Variable', parameters: 'Hero', color: 'brown', description: 'Content from variable Hero', order: 500 }]],
    ['an empty variable', ['Variable Empty'], []],
    ['an unknown variable', ['Variable Nobody'], []],
    ['a context type summary', [{ value: 'Context Type Summary Place' }], [{ id: 'Context Type Summary Place', label: 'Place summaries', contextType: 'Context Type Summary', parameters: 'Place', color: 'red', order: 1000 }]],
    ['a context type without colour', ['Context Type Lore'], [{ id: 'Context Type Lore', label: 'Lore (full text)', contextType: 'Context Type', color: 'purple', description: 'Full content from all pages with context type Lore' }]],
    ['a summary type without colour', ['Context Type Summary Lore'], [{ color: 'deep-purple' }]],
    ['an unknown context type', ['Context Type Nowhere'], []],
    ['previous text with a count', ['Previous Text 500'], [{ id: 'Previous Text', parameters: 500, label: 'Previous 500 characters', description: '500 characters preceding your selected text', order: 9000 }]],
    ['built-in ids in given order', ['Selected Text', 'Current File'], [{ id: 'Selected Text' }, { id: 'Current File' }]],
    ['the children summary', ['Current & Children File Summary'], [{ id: 'Current & Children File Summary', label: 'Current & Children File (summaries)' }]],
    ['an unknown id', ['Whatever'], []],
  ])('%s', (_n, ids, expected) => {
    const got = resolveContextIds(ids as never, { variables: vars, contextTypes: types });
    expect(got).toHaveLength(expected.length);
    expected.forEach((e, i) => expect(got[i]).toMatchObject(e));
  });
});

describe('sorting context items', () => {
  it('orders variable, file, type, dynamic, previous, current page, selection', () => {
    const items = [
      contextSelectedText,
      contextCurrentFile,
      contextPreviousText,
      createDynamicContextItem('X', 'x'),
      { id: 'f', contextType: 'File', parameters: 'p', label: 'f', order: 900 },
      { id: 'Variable Hero', contextType: 'Variable', parameters: 'Hero', label: 'v', order: 500 },
    ];
    expect(sortByOrder(items).map((i) => i.order)).toEqual([500, 900, 1000, 9000, 10000, 20000]);
  });
  it('gives an empty list for a non-list', () => {
    expect(sortByOrder(null)).toEqual([]);
  });
});

const chapter = page('c1', 'Chapter', '<p>Chap</p>', 'Chap summary', [
  page('c2', 'Scene A', '<p>Alpha</p>', 'A sum', [page('c3', 'Beat', '<p>Deep</p>')]),
  page('c4', 'Scene B', '', 'B sum'),
]);

function run(items: Sketch<ContextItem>[], opts: { selected?: string; before?: string; input?: string; user?: string; empty?: boolean } = {}) {
  const doc = { before: opts.before ?? '', selected: opts.selected ?? '', after: '' };
  const proj = project({
    selectedFile: opts.empty ? page('c1', 'Chapter', '', '', chapter.children) : chapter,
    pages: [chapter],
    variables: vars,
    contextTypes: types,
    getContextText: (l) => (l === 'Place' ? '### FILE Town: streets' : ''),
    getContextSummary: (l) => (l === 'Place' ? '### FILE Town (SUMMARY):\nsmall' : ''),
  });
  const ed = opts.empty ? editor({ before: '', selected: '', after: '' }) : editor({ ...doc, after: doc.before || doc.selected ? '' : '<b>Doc</b>' });
  return buildContextBlock(
    sketch<ContextItem[]>(items),
    { project: proj, editor: ed, input: opts.input ?? opts.selected ?? '', tools: tagStrippingTools, rawHtml: false },
    { user: opts.user ?? '$context', system: '' },
  );
}

describe('the context block', () => {
  it.each<[string, Sketch<ContextItem>[], Parameters<typeof run>[1], string]>([
    ['one selection item has no heading', [contextSelectedText], { selected: '<i>sel</i>' }, 'sel\n\n'],
    [
      'two items both get headings',
      [contextSelectedText, contextPreviousText],
      { selected: 'sel', before: 'before text ' },
      '## PREVIOUS TEXT (TO USER-SELECTED TEXT): \nbefore text \n\n## USER-SELECTED TEXT INSIDE CURRENTLY SELECTED FILE Chapter: \nsel\n\n',
    ],
    ['the whole page, converted', [contextCurrentFile], {}, 'Doc\n\n'],
    [
      'an empty page still lists its children',
      [contextCurrentAndChildrenFiles],
      { empty: true },
      '### CHILD FILE Scene A TEXT: \nAlpha\n\n### CHILD FILE Beat TEXT: \nDeep\n\n',
    ],
    [
      'summaries of the page',
      [contextCurrentFileSummary],
      {},
      '## CURRENT FILE (SUMMARY) Chapter: Chap summary\n\n',
    ],
    [
      'previous text is cut to its count',
      [{ ...contextPreviousText, parameters: 5 }],
      { before: 'one two three', selected: 'x' },
      '## PREVIOUS TEXT (TO USER-SELECTED TEXT): \n... three\n\n',
    ],
    ['a dynamic item', [createDynamicContextItem('Input text', '<b>hi</b>')], {}, '## Input text:\nhi\n\n'],
    [
      'a context type, its summaries and a variable',
      [
        { id: 'Context Type Place', contextType: 'Context Type', parameters: 'Place', label: '', order: 1000 },
        { id: 'Context Type Summary Place', contextType: 'Context Type Summary', parameters: 'Place', label: '', order: 1001 },
        { id: 'Variable Hero', contextType: 'Variable', parameters: 'Hero', label: '', order: 500 },
      ],
      {},
      '## VARIABLE Hero: Ann\n\n-----\n\n## CONTEXT "Place": \n### FILE Town: streets\n\n## CONTEXT "SUMMARIES"Place:\n### FILE Town (SUMMARY):\nsmall\n\n',
    ],
    [
      'a page with its children',
      [{ id: 'x', contextType: 'File and Children', parameters: 'c2', label: '', order: 900 }],
      {},
      '## FILE Scene A TEXT: \nAlpha\n\n### CHILD FILE Beat TEXT: \nDeep\n\n',
    ],
    [
      'a page summary with children summaries',
      [{ id: 'x', contextType: 'File and Children Summary', parameters: 'c1', label: '', order: 900 }],
      {},
      '## FILE SUMMARY Chapter:\nChap summary\n\n### CHILD FILE SUMMARY Scene A:\nA sum\n\n-----\n\n### CHILD FILE SUMMARY Scene B:\nB sum\n\n-----\n\n',
    ],
    ['an unknown kind is skipped', [{ id: 'q', contextType: 'Strange', parameters: {}, label: '' }], {}, ''],
  ])('%s', (_n, items, opts, expected) => {
    expect(run(items, opts)).toBe(expected);
  });

  it.each([
    ['only "$context" with nothing to say', '  $context ', ''],
    ['other text around it with nothing to say', 'Use $context now', '\n# Context: \nNo context provided \n\n'],
  ])('%s', (_n, user, expected) => {
    expect(run([contextSelectedText], { user, selected: '' })).toBe(expected);
  });

  it('wraps a non-empty block under the heading', () => {
    expect(run([contextSelectedText], { user: 'Q: $context', selected: 'sel' })).toBe('\n# Context: \nsel\n\n \n\n');
  });

  it('is empty without items', () => {
    expect(run([], { user: 'x $context' })).toBe('');
  });
});
