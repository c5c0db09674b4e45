import { describe, expect, it, vi } from 'vitest';
import type { ProjectFile, ProjectRecord } from './types';
import { buildNodeTree, flattenNodes, parseNodes, serializeNodes } from './pageTree';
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
  // in 32-bit arithmetic: a product past 2^53 loses its low bits and the sequence soon repeats
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) & 0x7fffffff) / 2147483648);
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

describe('project file writer on random projects read back from their file', () => {
  const expected = (value: unknown) =>
    JSON.stringify(value, (key: string, v: unknown) => (['parent', 'children', 'dirty'].includes(key) ? undefined : v), 2);
  // mulberry32: integer steps, so the sequence does not fall into a short cycle
  let seed = 11;
  const random = () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)];
  const ODD = ['', 'plain', '"quoted" \\ back', 'line\nbreak', 'é—😀', '\ud800 lone', '\n      {', ',\n      {', '\u001f', 'x'.repeat(30)];
  const text = () => Array.from({ length: 1 + Math.floor(random() * 3) }, () => pick(ODD)).join('');
  const nested = (): unknown =>
    pick([() => ({ contextType: { label: text(), color: 'red' } }), () => ({ children: text(), keep: [1, { dirty: true, deep: text() }] }), () => [text(), null, {}]])();
  const makePage = (id: number, parentId: string | null): Record<string, unknown> => {
    const page: Record<string, unknown> = { id: `p${id}`, title: text(), content: text(), order: Math.floor(random() * 5), parentId };
    if (random() < 0.4) page.settings = nested();
    if (random() < 0.3) page.labels = [{ label: text(), color: 'blue' }];
    return page;
  };
  /** The n-th match of the pattern (global) replaced, counting round. */
  const replaceNth = (source: string, pattern: RegExp, n: number, by: string) => {
    const all = [...source.matchAll(pattern)];
    if (all.length === 0) return source;
    const found = all[n % all.length];
    return source.slice(0, found.index) + by + source.slice(found.index + found[0].length);
  };
  // forms a file may come in that are not the writer's own, each in one place or everywhere
  const otherForms: ((file: string) => string)[] = [
    (file) => replaceNth(file, /é/g, Math.floor(random() * 50), '\\u00e9'),
    (file) => replaceNth(file, /"order": \d(?=,|\n)/g, Math.floor(random() * 50), '"order": 1.0'),
    (file) => replaceNth(file, /\n {8}"title": /g, Math.floor(random() * 50), '\n        "title": "twice",\n        "title": '),
    (file) => replaceNth(file, /\n {8}"title": /g, Math.floor(random() * 50), '\n        "dirty": true,\n        "title": '),
    (file) => replaceNth(file, /\n {8}"title": /g, Math.floor(random() * 50), '\n        "children": [],\n        "title": '),
    (file) => replaceNth(file, /\\ud800/g, Math.floor(random() * 50), '\\uD800'),
    (file) => replaceNth(file, /,\n {8}"content"/g, Math.floor(random() * 50), ',\r\n        "content"'),
    (file) => JSON.stringify(JSON.parse(file), null, 4),
    (file) => JSON.stringify(JSON.parse(file)),
  ];
  const changes: ((page: Record<string, unknown>) => void)[] = [
    (page) => ((page.content = text()), (page.dirty = true)),
    (page) => void (page.title = text()),
    (page) => void (page.extra = text()),
    (page) => void delete page.content,
    (page) => void (page.settings = nested()),
  ];
  const projectRecord = (files: ProjectFile[]) => {
    const r = record(files);
    r.userSettings = { etag: 'e', prompts: [], tabs: [{ children: text() }] } as never;
    return r;
  };

  it('writes each of four saves after an opening as the record with the runtime keys dropped', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    for (let project = 0; project < 300; project++) {
      const count = Math.floor(random() * (random() < 0.1 ? 200 : 12));
      const made = Array.from({ length: count }, (_, i) => makePage(i, i > 0 && random() < 0.6 ? `p${Math.floor(random() * i)}` : null));
      // a page whose parent is missing is moved to the trash bin as the file is opened
      if (count > 3 && random() < 0.2) made[count - 1].parentId = 'gone';
      let file = serializeNodes(projectRecord(flattenNodes(buildNodeTree(made as unknown as ProjectFile[]))));
      for (let n = random() < 0.5 ? 0 : 1 + Math.floor(random() * 3); n > 0; n--) file = pick(otherForms)(file);
      const opened = checkProjectRecord(parseNodes(file));
      const records = opened.data.files as ProjectFile[];
      const roots = buildNodeTree(records);
      const writer = new ProjectFileWriter();
      writer.adopt(file, records);
      // pages changed between the opening and the first save, in half of the projects
      if (random() < 0.5) for (const page of records) if (random() < 0.3) pick(changes)(page as unknown as Record<string, unknown>);
      for (let save = 0; save < 4; save++) {
        const files = flattenNodes(roots);
        const r = projectRecord(files);
        expect(new TextDecoder().decode(writer.serialize(r, files)), `project ${project}, save ${save}`).toBe(expected(r));
        for (const page of files) if (random() < 0.3) pick(changes)(page as unknown as Record<string, unknown>);
        if (random() < 0.3) roots.push(makePage(1000 + save, null) as unknown as ProjectFile);
        if (random() < 0.2 && roots.length > 0) roots.splice(Math.floor(random() * roots.length), 1);
      }
    }
  });

  // changes a writer's views make to a page without replacing it: a nested record or list changed
  // where it is, a number written in another form, the mark alone
  const NUMBERS = [-3, 1.5, 1e21, 0.1 + 0.2, -0, 2 ** 53];
  const inPlace: ((page: Record<string, unknown>) => void)[] = [
    (page) => {
      const labels = page.labels as { label: string }[] | undefined;
      if (labels !== undefined && labels.length > 0) labels[0].label = text();
    },
    (page) => {
      const settings = page.settings as Record<string, unknown> | unknown[] | undefined;
      if (Array.isArray(settings)) settings.push(text(), { children: [text()] });
      else if (settings !== undefined) settings.keep = [text(), { children: text(), parent: null }];
    },
    (page) => void (page.order = pick(NUMBERS)),
    (page) => void (page.dirty = true),
  ];

  it('writes at the first save after an opening the pages as they are then, changed in place or not, marked or not', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    for (let project = 0; project < 200; project++) {
      const count = 1 + Math.floor(random() * 20);
      const made = Array.from({ length: count }, (_, i) => makePage(i, i > 0 && random() < 0.6 ? `p${Math.floor(random() * i)}` : null));
      for (const page of made) if (random() < 0.3) page.order = pick(NUMBERS);
      let file = serializeNodes(projectRecord(flattenNodes(buildNodeTree(made as unknown as ProjectFile[]))));
      if (random() < 0.3) file = pick(otherForms)(file);
      const records = checkProjectRecord(parseNodes(file)).data.files as ProjectFile[];
      const roots = buildNodeTree(records);
      const writer = new ProjectFileWriter();
      writer.adopt(file, records);
      for (const page of records) if (random() < 0.4) pick(inPlace)(page as unknown as Record<string, unknown>);
      for (let save = 0; save < 3; save++) {
        const files = flattenNodes(roots);
        const r = projectRecord(files);
        expect(new TextDecoder().decode(writer.serialize(r, files)), `project ${project}, save ${save}`).toBe(expected(r));
        // after a save, a page changed in place is written again when it is marked, as the views mark it
        for (const page of files) {
          if (random() >= 0.3) continue;
          pick(inPlace)(page as unknown as Record<string, unknown>);
          page.dirty = true;
        }
      }
    }
  });

  it('keeps the bytes the file holds of a page in the form a save writes, and writes the others anew', () => {
    const files = [
      { id: 'a', title: 'A', content: '<p>é</p>', parentId: null, labels: [{ label: 'Draft' }] },
      { id: 'b', title: 'B', content: '<p>é</p>', parentId: null, labels: [{ label: 'Draft' }] },
    ] as unknown as ProjectFile[];
    // the second page's letter escaped: the same page, in a form the writer does not make
    const file = serializeNodes(record(files)).replace(/é(?![\s\S]*é)/, '\\u00e9');
    const records = checkProjectRecord(parseNodes(file)).data.files as ProjectFile[];
    const roots = buildNodeTree(records);
    const writer = new ProjectFileWriter();
    writer.adopt(file, records);
    // the texts made at the save: the page in the writer's form is not among them
    const made = vi.spyOn(JSON, 'stringify');
    const saved = new TextDecoder().decode(writer.serialize(record(flattenNodes(roots)), flattenNodes(roots)));
    const texts = made.mock.results.map((result) => String(result.value));
    made.mockRestore();
    expect(texts.some((text) => text.includes('"id": "b"'))).toBe(true);
    expect(texts.some((text) => text.includes('"id": "a"'))).toBe(false);
    expect(saved).not.toContain('\\u00e9');
    expect(saved).toBe(serializeNodes(record(flattenNodes(roots))));
  });

  // the pages are looked for in the text at the first save, as they are then
  it.each<[string, (page: ProjectFile) => void]>([
    ['its text changed and the page marked', (page) => ((page.content = '<p>new</p>'), (page.dirty = true))],
    ['a field replaced without the mark', (page) => void (page.title = 'Renamed')],
    ['a field added', (page) => void (page.imageUrl = 'http://x/y.png')],
    ['a field removed', (page) => void delete (page as Partial<ProjectFile>).content],
    ['a nested record changed in place without the mark', (page) => void (page.labels[0].label = 'Final')],
    ['the mark alone', (page) => void (page.dirty = true)],
  ])('writes at the first save after an opening a page with %s since', (_name, change) => {
    const files = [
      { id: 'a', title: 'A', content: '<p>é</p>', parentId: null, labels: [{ label: 'Draft' }] },
      { id: 'b', title: 'B', content: '<p>é</p>', parentId: 'a', labels: [{ label: 'Draft' }] },
    ] as unknown as ProjectFile[];
    const file = serializeNodes(record(files));
    const records = checkProjectRecord(parseNodes(file)).data.files as ProjectFile[];
    const roots = buildNodeTree(records);
    const writer = new ProjectFileWriter();
    writer.adopt(file, records);
    change(records[1]);
    const saved = new TextDecoder().decode(writer.serialize(record(flattenNodes(roots)), flattenNodes(roots)));
    expect(saved).toBe(serializeNodes(record(flattenNodes(roots))));
    // and the page's new bytes are kept: an unmarked in-place change after this save is not seen
    records[1].labels[0].label = 'Later';
    records[1].dirty = false;
    expect(new TextDecoder().decode(writer.serialize(record(flattenNodes(roots)), flattenNodes(roots)))).toBe(saved);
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
