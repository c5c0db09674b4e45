// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { ProjectFile } from '../../lib/types';
import type { PromptRequest } from '../../lib/prompt/records';
import { searchProjectFiles, type SearchReport } from '../../lib/search/projectSearch';
import { getContextFiles, getFileNameWithPath, getTextWords } from '../../lib/pageQueries';
import { flattenNodes } from '../../lib/pageTree';
import { createChatToolActions, type ToolOutcome, type ToolPorts } from './tools';
import { cleanPassage, toPageHtml } from '../../boot/ports/aiAgentChat';

function page(id: string, title: string, extra: Partial<ProjectFile> = {}, children: ProjectFile[] = []): ProjectFile {
  const p = { id, title, content: '', synopsis: '', note: '', children, ...extra } as ProjectFile;
  for (const c of children) c.parent = p;
  return p;
}

function world(opts: { running?: boolean; realMarkup?: boolean } = {}) {
  const scene = page('s1', 'Scene', { content: '<p>Ann walks home in the rain.</p>', settings: { contextType: { label: 'Manuscript', color: 'blue' } } as never });
  const chapter = page('c1', 'Chapter', { content: '<p>Tiny</p>', synopsis: 'The storm comes', settings: { contextType: { label: 'Manuscript', color: 'blue' } } as never }, [scene]);
  const notes = page('n1', 'Notes', { content: '<p>aaa and aaa</p>', note: 'keep it' });
  const files: ProjectFile[] = [chapter, notes];
  const dirty: string[] = [];
  const streamed: PromptRequest[] = [];
  const controller = new AbortController();
  const ports: ToolPorts = {
    files: () => ({
      files,
      selectedFile: scene,
      projectName: 'Harbour',
      getFile: (id) => flattenNodes(files).find((p) => p.id === id),
      getContextFiles: (label) => getContextFiles(files, label),
      setFileSummary: (p, text) => {
        p.synopsis = text;
        dirty.push(p.id);
      },
      addFile: async (title, parent, template) => {
        const p = page('new1', title, { content: template?.content ?? '', synopsis: template?.synopsis ?? '', settings: template?.settings });
        (parent?.children ?? files).push(p);
        return p;
      },
      setDirty: (p) => dirty.push(p.id),
    }),
    pageTexts: { wordCount: (p) => getTextWords(p, true, false), path: (p) => getFileNameWithPath(p, true) ?? p.title },
    prompts: () => ({
      prompts: [
        { id: 'p1', title: 'Polish', enabled: true, canBeUsedByAgent: true, promptType: 'selection', modelId: 'm', description: 'Makes it shine' },
        { id: 'p2', title: 'Talk', enabled: true, canBeUsedByAgent: true, promptType: 'chat', modelId: 'gone' },
        { id: 'p3', title: 'Hidden', enabled: true, promptType: 'insert', modelId: 'm' },
      ] as never,
      modelName: (id) => (id === 'm' ? 'GPT' : null),
      contextTypes: [{ label: 'Manuscript', color: 'blue' }],
      promptInternalStreaming: async (request) => {
        streamed.push(request);
        return { text: 'rewritten', originalText: '' } as never;
      },
    }),
    search: (query, type, fuzzy, max, threshold, contextType) =>
      searchProjectFiles({ files, getContextFiles: (l) => getContextFiles(files, l) }, query, type, fuzzy, max, threshold, false, contextType) as SearchReport,
    resolveContextIds: () => [],
    dynamicContextItem: (name, value) => ({ id: 'Context_' + name, label: name, value }) as never,
    toPageHtml: opts.realMarkup ? toPageHtml : (html) => html.replace(/ onerror="[^"]*"/g, ''),
    cleanPassage: opts.realMarkup ? cleanPassage : (html) => html.replace(/ onerror="[^"]*"/g, ''),
    chatRun: () => ({ running: opts.running ?? true, abortController: controller }),
  };
  const tools = createChatToolActions(ports);
  const run = (toolName: string, args: Record<string, unknown> = {}) => tools.executeChatAgentTool({ toolName, arguments: args, toolCallId: 'x' });
  return { tools, run, files, scene, chapter, notes, dirty, streamed, controller };
}

const text = (o: ToolOutcome) => ('error' in o ? 'ERROR ' + o.error : o.content);

describe('the reading tools', () => {
  it('lists the project as a tree with its summary', async () => {
    const { run } = world();
    expect(text(await run('listProjectFiles', { includeSummaries: true }))).toBe(
      [
        'PROJECT FILES:',
        'Note: Use the ID values shown in brackets to read specific files with the readFile tool.',
        '',
        "\u251C\u2500\u2500 Chapter [ID: c1] (Context: 'Manuscript', Summary: 3 words, 1 sub-files)",
        '\u2502   \u{1F4DD} The storm comes',
        "\u2502   \u2514\u2500\u2500 Scene [ID: s1] (Context: 'Manuscript', Content: 6 words)",
        '\u2514\u2500\u2500 Notes [ID: n1] (Content: 3 words, Note: 2 words)',
        '',
        'PROJECT SUMMARY:',
        'Total files: 3',
        'Total words: 9',
        'Project name: Harbour',
        '',
        'USAGE: To read a specific file, use readFile tool with the ID value (e.g., readFile with fileId: "abc123def456")',
        'Example: readFile({"fileId": "abc123def456", "readType": "full"})',
      ].join('\n'),
    );
  });

  it('lists a context type: a child of a listed parent counts twice, no project name', async () => {
    const { run } = world();
    const out = text(await run('listProjectFiles', { contextType: 'Manuscript' }));
    expect(out).toContain('MANUSCRIPT FILES SUMMARY:\nTotal files: 3\nTotal words: 12\n\nUSAGE');
    expect(out).not.toContain('Project name');
    expect(text(await run('listProjectFiles', { contextType: 'Places' }))).toBe('No files found with context type "Places".');
  });

  it.each([
    ['a missing id', {}, 'ERROR fileId parameter is required'],
    ['an unknown page', { fileId: 'zz' }, 'ERROR File with ID zz not found'],
    [
      'a summary that is not there',
      { fileId: 's1', readType: 'summary' },
      "FILE: Scene\nPath: Chapter/Scene\nContext: 'Manuscript'\nWord Count: 6 words\n\nSUMMARY:\nNo summary available for this file.",
    ],
    [
      'a page with its children',
      { fileId: 'c1' },
      "FILE: Chapter\nPath: Chapter\nContext: 'Manuscript'\n\nCONTENT:\n<p>Tiny</p>\n\nCHILDREN FILES:\n\u2514\u2500\u2500 Scene [ID: s1] (Context: 'Manuscript', Content: 6 words)\n" +
        'To read any child file, use: readFile({"fileId": "<child_id>", "readType": "full" or "summary"})',
    ],
  ])('readFile with %s', async (_n, args, expected) => {
    const { run } = world();
    expect(text(await run('readFile', args))).toBe(expected);
  });

  it('reads the open page with its id and raw HTML', async () => {
    const { run } = world();
    expect(text(await run('getCurrentDocument'))).toBe(
      "CURRENT FILE: Scene\nFile ID: s1\nPath: Chapter/Scene\nContext: 'Manuscript' | Word Count: 6 words\n\nDOCUMENT CONTENT:\n<p>Ann walks home in the rain.</p>",
    );
  });

  it('searches, and refuses a blank query', async () => {
    const { run } = world();
    expect(text(await run('search', { searchQuery: 'rain' }))).toContain('1. Scene\n   ID: s1');
    expect(text(await run('search', { searchQuery: 'storm', searchType: 'summary' }))).toContain('Match type: synopsis');
    expect(text(await run('search', { searchQuery: '  ' }))).toBe('ERROR searchQuery parameter is required and cannot be empty');
  });

  it('lists only prompts the agent may run, and the context types', async () => {
    const { run } = world();
    expect(JSON.parse(text(await run('getAvailableAIPrompts')))).toEqual({
      prompts: [{ id: 'p1', title: 'Polish', description: 'Makes it shine', modelName: 'GPT' }],
      totalCount: 1,
    });
    expect(text(await run('getAllContextTypes'))).toBe(
      'AVAILABLE CONTEXT TYPES:\n\n1. Manuscript\n   Color: blue\n   Usage: Use "Manuscript" as contextType parameter in listProjectFiles and search tools\n\nEXAMPLES:\n' +
        'listProjectFiles({"contextType":"Manuscript"}) - List only Manuscript files\nsearch({"searchQuery":"keyword","contextType":"Characters"}) - Search only in Characters files',
    );
    expect(text(await run('nope'))).toBe('ERROR Unknown tool: nope');
  });
});

describe('the changing tools', () => {
  it.each([
    ['no match', { old_string: '<p>Nobody</p>', new_string: 'x' }, /^ERROR Could not find the specified text in file "Notes"\./],
    ['overlapping matches', { old_string: 'aa', new_string: 'b' }, /^ERROR The old_string matches 4 different locations in file "Notes"\./],
    ['an empty replacement', { old_string: 'and', new_string: '' }, /^ERROR new_string parameter is required$/],
  ])('editDocument refuses %s and changes nothing', async (_n, args, expected) => {
    const w = world();
    expect(text(await w.run('editDocument', { fileId: 'n1', ...args }))).toMatch(expected);
    expect(w.notes.content).toBe('<p>aaa and aaa</p>');
    expect(w.dirty).toEqual([]);
  });

  it('editDocument replaces one passage literally, cleans it, leaves out its remote image and marks the page', async () => {
    const w = world();
    const out = await w.run('editDocument', { fileId: 's1', old_string: 'in the rain', new_string: 'for $& $1 <b onerror="alert(1)">now</b><img src="http://t.test/b.png">' });
    expect(text(out)).toBe('Successfully edited file "Scene". The specified text has been replaced. Remote images were left out: http://t.test/b.png.');
    expect(w.scene.content).toBe('<p>Ann walks home for $& $1 <b>now</b>.</p>');
    expect(w.dirty).toEqual(['s1']);
  });

  it('editDocument changes only its passage, as written, keeps the page\'s own images, and says what it changed', async () => {
    const w = world({ realMarkup: true });
    const page = '<h4 class="x">Kept &nbsp; as&#32;is</h4><p>Ann <img src="https://cdn.test/cover.jpg"> walks.</p>';
    w.scene.content = page;
    const out = await w.run('editDocument', { fileId: 's1', old_string: 'walks.', new_string: 'pays $& 5 <img src="https://cdn.test/cover.jpg">.' });
    const after = '<h4 class="x">Kept &nbsp; as&#32;is</h4><p>Ann <img src="https://cdn.test/cover.jpg"> pays $& 5 <img src="https://cdn.test/cover.jpg">.</p>';
    expect(w.scene.content).toBe(after);
    expect(out).toEqual({
      success: true,
      content: 'Successfully edited file "Scene". The specified text has been replaced.',
      change: { pageId: 's1', title: 'Scene', field: 'content', before: page, after, passage: { before: 'walks.', after: 'pays $& 5 <img src="https://cdn.test/cover.jpg">.' } },
    });
  });

  it('createFile leaves out remote images and says what it made', async () => {
    const w = world();
    const out = await w.run('createFile', { title: 'Map', content: '<p>Here<img src="https://t.test/b.png"></p>' });
    expect(text(out)).toBe('Successfully created file "Map" with ID: new1 Remote images were left out: https://t.test/b.png.');
    expect(w.files.at(-1)!.content).toBe('<p>Here</p>');
    expect('change' in out && out.change).toEqual({ pageId: 'new1', title: 'Map', field: 'content', before: '', after: '<p>Here</p>', created: true });
  });

  it('setFileSummary checks its arguments and sets the synopsis', async () => {
    const w = world();
    expect(text(await w.run('setFileSummary', { fileId: 's1' }))).toBe('ERROR summary parameter is required');
    expect(text(await w.run('setFileSummary', { fileId: 's1', summary: 'Ann gets wet' }))).toBe(
      'Successfully set summary for file "Scene". Summary: "Ann gets wet"',
    );
    expect(w.scene.synopsis).toBe('Ann gets wet');
  });

  it.each([
    ['a title and a summary', { title: ' Places ', summary: 'Where' }, { title: 'Places', content: '', synopsis: 'Where', settings: undefined }],
    ['a context type the project lacks', { title: 'P', contextType: 'Places' }, { title: 'P', content: '', synopsis: '', settings: undefined }],
    ['a known context type', { title: 'P', contextType: 'Manuscript' }, { title: 'P', content: '', synopsis: '', settings: { contextType: { label: 'Manuscript', color: 'blue' } } }],
  ])('createFile with %s', async (_n, args, expected) => {
    const w = world();
    expect(text(await w.run('createFile', args))).toBe('Successfully created file "' + expected.title + '" with ID: new1');
    const made = w.files.at(-1)!;
    expect({ title: made.title, content: made.content, synopsis: made.synopsis, settings: made.settings }).toEqual(expected);
  });

  it('createFile refuses a blank title and an unknown parent', async () => {
    const w = world();
    expect(text(await w.run('createFile', { title: ' ' }))).toBe('ERROR title parameter is required and cannot be empty');
    expect(text(await w.run('createFile', { title: 'A', parentId: 'zz' }))).toBe('ERROR Parent file with ID zz not found');
    expect(w.files).toHaveLength(2);
  });

  it('executeAIPrompt runs an allowed prompt on the chat controller, a chat prompt included', async () => {
    const w = world();
    expect(text(await w.run('executeAIPrompt', { promptId: 'p2', inputText: 'Hello' }))).toBe('rewritten');
    const [request] = w.streamed;
    expect(request.text).toBe('Hello');
    expect(request.silent).toBe(true);
    expect(request.abortController).toBe(w.controller);
    expect(request.contextTypes!.map((c) => c.label)).toEqual(['Input text']);
    expect(text(await w.run('executeAIPrompt', { promptId: 'p3', inputText: 'x' }))).toBe("ERROR Prompt 'Hidden' cannot be used by AI agents");
    expect(text(await w.run('executeAIPrompt', { promptId: 'zz' }))).toBe("ERROR Prompt with ID 'zz' not found");
  });

  it('executeAIPrompt does not start once the chat was stopped', async () => {
    const w = world({ running: false });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(text(await w.run('executeAIPrompt', { promptId: 'p1', inputText: 'x' }))).toBe('ERROR Agent execution was stopped');
    expect(w.streamed).toEqual([]);
  });
});
