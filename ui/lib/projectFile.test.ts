import { describe, expect, it } from 'vitest';
import type { ProjectFile, ProjectRecord } from './types';
import { buildNodeTree, flattenNodes, serializeNodes } from './pageTree';
import { checkProjectRecord, ProjectFileWriter, proposedProjectFilePath, toSafeFileName } from './projectFile';

function pages(): ProjectFile[] {
  const child = { id: 'c', title: 'Child "quoted" $& text', content: '<p>a\nb</p>', parentId: 'p', dirty: true, children: [] } as unknown as ProjectFile;
  const parent = { id: 'p', title: 'Parent', content: '', parentId: null, settings: { contextType: { label: 'X', color: 'red' }, children: 'dropped' }, children: [child] } as unknown as ProjectFile;
  child.parent = parent;
  return [parent, child];
}

function record(files: ProjectFile[]): ProjectRecord {
  return {
    projectName: 'N',
    projectId: 'id',
    data: { etag: null, projectId: 'id', projectName: 'N', projectSettings: { syncToCloud: false }, projectType: 'story', files, variables: [{ title: 'v', value: '$1' }] },
    userSettings: { etag: 'e', prompts: [], parent: 'dropped' } as never,
  };
}

/** The file's text as the writer's bytes hold it. */
const written = (writer: ProjectFileWriter, r: ProjectRecord, files: ProjectFile[]) => new TextDecoder().decode(writer.serialize(r, files));

describe('project file writer', () => {
  it('writes the same text as serializeNodes of the record', () => {
    const files = pages();
    expect(written(new ProjectFileWriter(), record(files), files)).toBe(serializeNodes(record(files)));
    expect(written(new ProjectFileWriter(), record([]), [])).toBe(serializeNodes(record([])));
  });

  it.each([
    ['a dirty page changed in place', (p: ProjectFile) => ((p.content = 'new'), (p.dirty = true))],
    ['a field replaced without the dirty flag', (p: ProjectFile) => void (p.expanded = true)],
    ['a field added', (p: ProjectFile) => void (p.imageUrl = 'http://x/y.png')],
    ['a field removed', (p: ProjectFile) => void delete (p as Partial<ProjectFile>).content],
  ])('writes a page again after %s', (_name, change) => {
    const files = pages();
    const writer = new ProjectFileWriter();
    writer.serialize(record(files), files);
    files[1].dirty = false;
    change(files[1]);
    expect(written(writer, record(files), files)).toBe(serializeNodes(record(files)));
  });

  // pages written in more than one piece of work and more than one buffer must still join into the same text
  const many = (count: number, content: (i: number) => string) =>
    Array.from({ length: count }, (_, i) => ({ id: `p${i}`, title: `Page ${i}`, content: content(i), parentId: null, dirty: i % 2 === 0, children: [] }) as unknown as ProjectFile);
  it.each<[string, () => ProjectFile[]]>([
    ['many small pages', () => many(300, (i) => `<p>${i}</p>`)],
    ['long pages in letters of two, three and four bytes', () => many(12, (i) => `${i} é—😀`.repeat(12000))],
    ['text that looks like the start and end of a page', () => many(3, () => '\n      {\n      },\n    ]')],
    ['a page with a value of its own JSON form among plain ones', () => {
      const files = many(5, (i) => `<p>${i}</p>`);
      (files[2] as unknown as { savedAt: Date }).savedAt = new Date(0);
      return files;
    }],
  ])('writes %s as serializeNodes does', (_name, make) => {
    const files = make();
    const writer = new ProjectFileWriter();
    expect(written(writer, record(files), files)).toBe(serializeNodes(record(files)));
    files[1].content = 'changed';
    files[1].dirty = true;
    expect(written(writer, record(files), files)).toBe(serializeNodes(record(files)));
  });

  it('reuses the text of a clean page that was not touched', () => {
    const files = pages();
    files[1].dirty = false;
    const writer = new ProjectFileWriter();
    const first = written(writer, record(files), files);
    // an in-place change of a nested record without marking the page is not seen (pages are marked on every change)
    files[0].settings!.contextType!.label = 'Y';
    expect(written(writer, record(files), files)).toBe(first);
  });

  it('reuses the text of a clean page with fewer fields than the page before it', () => {
    // the child's fields begin with all of the parent's
    const files = pages().reverse();
    files[0].settings = {};
    files[0].imageUrl = 'http://x/y.png';
    files[0].dirty = false;
    const writer = new ProjectFileWriter();
    const first = written(writer, record(files), files);
    files[1].settings!.contextType!.label = 'Y';
    expect(written(writer, record(files), files)).toBe(first);
  });
});

describe('project file writer on random projects', () => {
  // what the file must hold: the record with the runtime keys dropped by a replacer, two-space indent
  const expected = (value: unknown) =>
    JSON.stringify(value, (key: string, v: unknown) => (['parent', 'children', 'dirty'].includes(key) ? undefined : v), 2);

  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)];
  // texts that are escaped, take two to four bytes, or look like the lines the writer cuts the file at
  const ODD = ['', 'plain', '"quoted" \\ back', 'line\nbreak\ttab', 'é—😀', '\ud800 lone', '\n      {', '      },\n    ]', '\u2028\u0000'];
  const text = () => Array.from({ length: 1 + Math.floor(random() * 3) }, () => pick(ODD)).join(pick(['', ' ', 'x'.repeat(40)]));
  const nested = (): unknown =>
    pick([
      () => ({ contextType: { label: text(), color: 'red' } }),
      () => ({ children: text(), keep: [1, { dirty: true, parent: 'x', deep: text() }] }),
      () => [text(), null, { children: [] }],
      () => ({}),
    ])();
  const makePage = (id: number, parentId: string | null): ProjectFile => {
    const page: Record<string, unknown> = { id: `p${id}`, title: text(), content: text(), order: Math.floor(random() * 5), parentId };
    if (random() < 0.4) page.settings = nested();
    if (random() < 0.3) page.labels = [{ label: text(), color: 'blue' }];
    if (random() < 0.5) page.dirty = random() < 0.5;
    return page as unknown as ProjectFile;
  };
  const changes: ((page: Record<string, unknown>) => void)[] = [
    (page) => ((page.content = text()), (page.dirty = true)),
    (page) => void (page.title = text()),
    (page) => void (page[`extra${Math.floor(random() * 3)}`] = text()),
    (page) => void delete page.content,
    (page) => void (page.settings = nested()),
    (page) => void (page.dirty = false),
  ];

  it('writes each of four saves as the record with the runtime keys dropped', () => {
    for (let project = 0; project < 300; project++) {
      const count = Math.floor(random() * (random() < 0.1 ? 200 : 12));
      let files = Array.from({ length: count }, (_, i) => makePage(i, i > 0 && random() < 0.6 ? `p${Math.floor(random() * i)}` : null));
      const roots = buildNodeTree(files);
      const writer = new ProjectFileWriter();
      for (let save = 0; save < 4; save++) {
        files = flattenNodes(roots);
        const r = record(files);
        r.userSettings = { etag: 'e', prompts: [], tabs: nested() } as never;
        const bytes = writer.serialize(r, files);
        expect(new TextDecoder().decode(bytes), `project ${project}, save ${save}`).toBe(expected(r));
        for (const page of files) if (random() < 0.3) pick(changes)(page as unknown as Record<string, unknown>);
        if (random() < 0.3) roots.push(makePage(1000 + save, null));
        if (random() < 0.2 && roots.length > 0) roots.splice(Math.floor(random() * roots.length), 1);
      }
    }
  });
});

describe('reading a project record', () => {
  it.each([
    ['no record', '[]'],
    ['no data', '{"projectName": "x"}'],
    ['pages that are no list', '{"data": {"files": {}}}'],
    ['a page without id', '{"data": {"files": [{"title": "t"}]}}'],
    ['a page with a number as parent', '{"data": {"files": [{"id": "a", "parentId": 3}]}}'],
    ['variables that are no records', '{"data": {"variables": ["x"]}}'],
    ['user settings that are no record', '{"data": {}, "userSettings": 3}'],
  ])('refuses %s', (_name, text) => {
    expect(() => checkProjectRecord(JSON.parse(text))).toThrow();
  });

  it('accepts a minimal record and keeps unknown keys', () => {
    const value = { data: { files: [{ id: 'a', extra: 1 }] }, more: true };
    expect(checkProjectRecord(value)).toBe(value);
  });

  it('makes safe file names', () => {
    expect(toSafeFileName('My Novel: Part 2')).toBe('my_novel__part_2');
  });
});

describe('the name the save dialog proposes', () => {
  it.each([
    ['My Novel', null, 'my_novel.tolva'],
    ['My Novel', '/home/w/Books/old.tolva', '/home/w/Books/my_novel.tolva'],
    ['My Novel', '/old.tolva', '/my_novel.tolva'],
    ['', undefined, 'project.tolva'],
    [null, '/home/w/Writing/a b/x.tolva', '/home/w/Writing/a b/project.tolva'],
    ['../../etc/passwd', '/home/w/x.tolva', '/home/w/______etc_passwd.tolva'],
  ])('%s after %s proposes %s', (name, last, expected) => {
    expect(proposedProjectFilePath(name, last)).toBe(expected);
  });
});
