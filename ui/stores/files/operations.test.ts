// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { ProjectFile } from '../../lib/types';
import { flattenNodes, TRASH_BIN_ID } from '../../lib/pageTree';
import { treeFixture } from '../../test-support/filesTree';
import { startCloudWorld, type CloudWorld, type SignedInHook } from '../../test-support/cloudWorld';

const signedIn = vi.hoisted(() => ({ user: null }) as SignedInHook);
vi.mock('../../services/identity', () => ({
  identityAuth: () => ({ currentUser: signedIn.user }),
  waitForCurrentUser: async () => signedIn.user,
}));

const DAY = 24 * 60 * 60 * 1000;

function binLast(f: ReturnType<typeof treeFixture>) {
  const roots = f.state.files;
  const bin = roots[roots.length - 1];
  expect(bin.id).toBe(TRASH_BIN_ID);
  expect(bin.order).toBe(roots.length - 1);
}

describe('moving and reordering pages', () => {
  it.each([
    ['first of three to index 1', 'Act 1', 1, ['Act 2', 'Act 1', 'Act 3']],
    ['last of three to index 0', 'Act 3', 0, ['Act 3', 'Act 1', 'Act 2']],
    ['to its own place', 'Act 2', 1, ['Act 1', 'Act 2', 'Act 3']],
  ])('reorders within a list: %s', (_name, title, index, expected) => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.clean();
    f.ops.setParent(f.page(title), f.page(title).parentId, index);
    const manuscript = f.page('Manuscript');
    expect(f.titles(manuscript.children)).toEqual(expected);
    expect(manuscript.children.map((p) => p.order)).toEqual([0, 1, 2]);
  });

  it('moves a page to index 0 of another parent, takes its context type and renumbers both lists', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.clean();
    const act2 = f.page('Act 2');
    f.ops.setParent(act2, f.page('Characters').id, 0);
    expect(f.titles(f.page('Characters').children)).toEqual(['Act 2']);
    expect(act2.parent).toBe(f.page('Characters'));
    expect(act2.parentId).toBe(f.page('Characters').id);
    expect(act2.settings!.contextType).toEqual({ label: 'Characters', color: 'blue' });
    expect(f.titles(f.page('Manuscript').children)).toEqual(['Act 1', 'Act 3']);
    expect(f.page('Act 3').order).toBe(1);
    expect(f.dirtyTitles().sort()).toEqual(['Act 2', 'Act 3']);
  });

  it('leaves the order unchanged when a page is dropped onto its own parent without an index', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.clean();
    f.ops.setParent(f.page('Act 1'), f.page('Manuscript').id);
    expect(f.titles(f.page('Manuscript').children)).toEqual(['Act 1', 'Act 2', 'Act 3']);
    expect(f.dirtyTitles()).toEqual([]);
  });

  it('keeps the trash bin last with its index as order after a root change', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.ops.setParent(f.page('Act 1'), null);
    expect(f.titles()).toEqual(['Manuscript', 'Characters', 'Places', 'Notes', 'Research', 'Act 1', 'Trash Bin']);
    binLast(f);
    expect(f.page('Act 1').parent).toBeNull();
  });

  it('refuses to move static pages, below themselves, or to a missing parent', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.clean();
    f.ops.setParent(f.page('Characters'), f.page('Manuscript').id);
    f.ops.setParent(f.page('Manuscript'), f.page('Chapter 1').id);
    f.ops.setParent(f.page('Act 1'), 'no-such-page');
    expect(f.titles()).toEqual(['Manuscript', 'Characters', 'Places', 'Notes', 'Research', 'Trash Bin']);
    expect(f.page('Chapter 1').parent).toBe(f.page('Act 1'));
    expect(f.dirtyTitles()).toEqual([]);
  });

  it('limits drops and children to five ancestors', async () => {
    const f = treeFixture();
    f.loadTemplate('blank');
    let parent = f.page('Get Started!');
    const levels: ProjectFile[] = [parent];
    for (let i = 1; i <= 5; i++) {
      parent = await f.ops.addFile(`L${i}`, parent);
      levels.push(parent);
    }
    expect(f.read.getAllFileParents(levels[5])).toHaveLength(5);
    expect(f.ops.checkCanHaveChildren(levels[4])).toBe(true);
    expect(f.ops.checkCanHaveChildren(levels[5])).toBe(false);
    const loose = await f.ops.addFile('Loose');
    expect(f.ops.checkCanDrop(loose, levels[4])).toBe(true);
    expect(f.ops.checkCanDrop(loose, levels[5])).toBe(false);
    expect(f.ops.checkCanDrop(levels[1], levels[1])).toBe(false);
    expect(f.ops.checkCanDrop(levels[1], levels[3])).toBe(false);
  });
});

describe('adding and cloning pages', () => {
  it('gives a new page the child-level icon of the nearest ancestor that defines one', async () => {
    const f = treeFixture();
    f.loadTemplate('story');
    const act = await f.ops.addFile('Act 4', f.page('Manuscript'));
    const chapter = await f.ops.addFile('Chapter 9', f.page('Act 2'));
    expect(act.icon).toBe('mdi-book-variant');
    expect(chapter.icon).toBe('mdi-book-outline');
    // a parent's own level-1 icon wins over the grandparent's level-2 icon
    f.ops.updateFileSettings(f.page('Act 2'), { childLevel1Icon: 'mdi-star' });
    expect((await f.ops.addFile('Chapter 10', f.page('Act 2'))).icon).toBe('mdi-star');
  });

  it('copies the parent settings without the child-level icons, appends it and expands the parent', async () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.clean();
    const characters = f.page('Characters');
    const hero = await f.ops.addFile('Hero', characters);
    expect(hero.settings).toEqual({ contextType: { label: 'Characters', color: 'blue' } });
    expect(hero.parent).toBe(characters);
    expect(characters.expanded).toBe(true);
    expect(f.titles(characters.children)).toEqual(['Hero']);
    expect(hero.order).toBe(0);
    expect(hero.dirty).toBe(true);
    binLast(f);
  });

  it('takes settings from the template, else the parent, else the default page template', async () => {
    const defaultTemplate = { settings: { fontSize: 'large' } } as ProjectFile;
    const f = treeFixture({ defaultTemplate });
    f.loadTemplate('blank');
    const template = { content: '<p>T</p>', synopsis: 'S', settings: { fontType: 'serif', childLevel1Icon: 'x' } } as ProjectFile;
    const fromTemplate = await f.ops.addFile('A', null, template);
    const fromDefault = await f.ops.addFile('B');
    expect(fromTemplate).toMatchObject({ content: '<p>T</p>', synopsis: 'S', settings: { fontType: 'serif' } });
    expect(fromTemplate.settings!.childLevel1Icon).toBeUndefined();
    expect(fromDefault.settings).toEqual({ fontSize: 'large' });
    expect(f.titles()).toEqual(['Get Started!', 'A', 'B', 'Trash Bin']);
  });

  it('clones a page right after its source, without children, and says so', async () => {
    const f = treeFixture();
    f.loadTemplate('story');
    const act1 = f.page('Act 1');
    f.ops.toggleFileLabel(act1, { label: 'Draft', color: 'red' });
    const clone = await f.ops.cloneFile(act1);
    expect(f.titles(f.page('Manuscript').children)).toEqual(['Act 1', 'Act 1 (Copy)', 'Act 2', 'Act 3']);
    expect(clone.children).toEqual([]);
    expect(clone.labels).toEqual([{ label: 'Draft', color: 'red' }]);
    expect(clone.labels).not.toBe(act1.labels);
    expect(clone.parent).toBe(f.page('Manuscript'));
    expect(clone.id).not.toBe(act1.id);
    expect(f.recorded.notes).toEqual([{ kind: 'positive', message: '"Act 1" has been cloned.' }]);
  });
});

describe('trash bin', () => {
  it('moves a page to the trash with its children and restores it to its previous parent', () => {
    const f = treeFixture({ now: 1000 });
    f.loadTemplate('story');
    f.clean();
    const act1 = f.page('Act 1');
    f.ops.removeFile(act1.id);
    const bin = f.page('Trash Bin');
    expect(f.titles(bin.children)).toEqual(['Act 1']);
    expect(act1).toMatchObject({ deletedAt: 1000, previousParentId: f.page('Manuscript').id, parentId: TRASH_BIN_ID });
    expect(act1.parent).toBe(bin);
    expect(f.titles(act1.children)).toEqual(['Chapter 1']);
    expect(f.dirtyTitles().sort()).toEqual(['Act 1', 'Act 2', 'Act 3', 'Trash Bin']);
    expect(f.read.getFileNameWithPath(f.page('Chapter 1'))).toBe('Trash Bin/Act 1/Chapter 1');

    f.ops.restoreFile(act1.id);
    expect(f.titles(f.page('Manuscript').children)).toEqual(['Act 2', 'Act 3', 'Act 1']);
    expect(act1).toMatchObject({ deletedAt: null, previousParentId: null, order: 2 });
    expect(bin.children).toEqual([]);
    expect(f.recorded.notes.at(-1)).toEqual({ kind: 'positive', message: 'Act 1 has been restored.' });
  });

  it('restores to the end of the root list when the previous parent is gone, and inside the trash when it is there', async () => {
    const f = treeFixture();
    f.loadTemplate('story');
    const act1 = f.page('Act 1');
    const act2 = f.page('Act 2');
    f.ops.removeFile(act2.id);
    await f.ops.permanentlyDeleteFile(act2.id);
    f.ops.removeFile(f.page('Chapter 1').id);
    f.ops.removeFile(act1.id);
    // the previous parent is itself in the trash: the page goes back under it, inside the trash
    f.ops.restoreFile(f.page('Chapter 1').id);
    expect(f.page('Chapter 1').parent).toBe(act1);
    expect(act1.parent).toBe(f.page('Trash Bin'));

    const g = treeFixture();
    g.loadTemplate('story');
    const a2 = g.page('Act 2');
    const chapter = await g.ops.addFile('Lost', a2);
    g.ops.removeFile(chapter.id);
    g.ops.removeFile(a2.id);
    await g.ops.emptyTrash();
    expect(() => g.page('Act 2')).toThrow();
    // a previous parent that no longer exists: the page goes to the end of the root list
    g.ops.removeFile(g.page('Act 3').id);
    g.state.files[g.state.files.length - 1].children[0].previousParentId = 'gone';
    g.ops.restoreFile(g.page('Act 3').id);
    expect(g.titles()).toEqual(['Manuscript', 'Characters', 'Places', 'Notes', 'Research', 'Act 3', 'Trash Bin']);
    binLast(g);
  });

  it.each([
    ['a missing page', 'nope', { kind: 'warning', message: 'File is not in trash or cannot be restored.' }],
    ['a page outside the trash', 'bb94fe53-1e99-4a39-9c53-c8fcbbac22af', { kind: 'warning', message: 'File is not in trash or cannot be restored.' }],
  ])('refuses to restore %s', (_name, id, note) => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.ops.restoreFile(id);
    expect(f.recorded.notes).toEqual([note]);
  });

  it('says when there is no trash bin to restore from', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.page('Act 1').deletedAt = 5;
    f.state.files.pop();
    f.ops.restoreFile(f.page('Act 1').id);
    expect(f.recorded.notes).toEqual([{ kind: 'negative', message: 'Trash bin not found.' }]);
  });

  it('clears the trash fields of a page dragged out of the trash, and keeps them on a reorder inside it', () => {
    const f = treeFixture({ now: 7 });
    f.loadTemplate('story');
    const [act1, act2] = [f.page('Act 1'), f.page('Act 2')];
    f.ops.removeFile(act1.id);
    f.ops.removeFile(act2.id);
    f.ops.setParent(act2, TRASH_BIN_ID, 0);
    expect(f.titles(f.page('Trash Bin').children)).toEqual(['Act 2', 'Act 1']);
    expect(act2).toMatchObject({ deletedAt: 7, previousParentId: f.page('Manuscript').id });
    f.ops.setParent(act1, f.page('Characters').id);
    expect(act1).toMatchObject({ deletedAt: null, previousParentId: null });
    // its trash entries are gone: a restore is refused instead of leaving it in two lists
    f.ops.restoreFile(act1.id);
    expect(f.recorded.notes).toEqual([{ kind: 'warning', message: 'File is not in trash or cannot be restored.' }]);
    expect(f.titles(f.page('Characters').children)).toEqual(['Act 1']);
  });

  it('leaves a page already in the trash where it is when it is removed again', () => {
    const f = treeFixture({ now: 3 });
    f.loadTemplate('story');
    const act1 = f.page('Act 1');
    f.ops.removeFile(act1.id);
    f.ops.removeFile(act1.id);
    expect(act1.previousParentId).toBe(f.page('Manuscript').id);
    expect(f.titles(f.page('Trash Bin').children)).toEqual(['Act 1']);
  });

  it('deletes a trashed page for good with its descendants in one request', async () => {
    const f = treeFixture();
    f.loadTemplate('story');
    const act1 = f.page('Act 1');
    const chapter1 = f.page('Chapter 1');
    expect(chapter1.parent).toBe(act1);
    f.ops.removeFile(act1.id);
    await f.ops.permanentlyDeleteFile(act1.id);
    expect(f.page('Trash Bin').children).toEqual([]);
    expect(f.recorded.sent).toHaveLength(1);
    expect(f.recorded.sent[0][0]).toEqual({ id: act1.id, requestType: 'Delete', file: act1 });
    expect(f.recorded.sent[0].map((r) => [r.file.title, r.requestType])).toEqual(
      flattenNodes([act1]).map((p) => [p.title, 'Delete']),
    );
    expect(f.recorded.sent[0].map((r) => r.file.title)).toContain('Chapter 1');
    expect(f.recorded.notes.at(-1)).toEqual({ kind: 'positive', message: 'Act 1 has been permanently deleted.' });
    await f.ops.permanentlyDeleteFile(f.page('Characters').id);
    expect(f.recorded.sent).toHaveLength(1);
  });

  it.each([
    [1, '1 file permanently deleted from trash.'],
    [2, '2 files permanently deleted from trash.'],
  ])('empties a trash of %i page(s)', async (count, message) => {
    const f = treeFixture();
    f.loadTemplate('story');
    const titles = ['Act 1', 'Act 2'].slice(0, count);
    for (const t of titles) f.ops.removeFile(f.page(t).id);
    const everyPage = flattenNodes(titles.map((t) => f.page(t)));
    await f.ops.emptyTrash();
    expect(f.page('Trash Bin').children).toEqual([]);
    expect(everyPage.length).toBeGreaterThan(titles.length);
    expect(f.recorded.sent[0].map((r) => [r.id, r.requestType])).toEqual(everyPage.map((p) => [p.id, 'Delete']));
    expect(f.recorded.notes).toEqual([{ kind: 'positive', message }]);
  });

  it('reports an empty trash', async () => {
    const f = treeFixture();
    f.loadTemplate('story');
    await f.ops.emptyTrash();
    expect(f.recorded.notes).toEqual([{ kind: 'info', message: 'Trash bin is already empty.' }]);
    expect(f.recorded.sent).toEqual([]);
  });

  it('passes a failed delete on after the pages have left the tree', async () => {
    const f = treeFixture({ failSend: true });
    f.loadTemplate('story');
    f.ops.removeFile(f.page('Act 1').id);
    await expect(f.ops.emptyTrash()).rejects.toThrow('send failed');
    expect(f.page('Trash Bin').children).toEqual([]);
  });

  it('purges entries trashed 14 days or more before, and keeps younger ones', async () => {
    const now = Date.UTC(2026, 5, 1);
    const f = treeFixture({ now });
    f.loadTemplate('story');
    const act1 = f.page('Act 1');
    f.ops.removeFile(act1.id);
    f.ops.removeFile(f.page('Act 2').id);
    f.page('Act 1').deletedAt = now - 15 * DAY;
    f.page('Act 2').deletedAt = now - 13 * DAY;
    f.clean();
    await f.ops.cleanupOldDeletedFiles();
    expect(f.titles(f.page('Trash Bin').children)).toEqual(['Act 2']);
    expect(f.recorded.sent).toHaveLength(1);
    expect(f.recorded.sent[0][0]).toEqual(expect.objectContaining({ requestType: 'Delete', id: '4e957cab-3673-493c-82da-14d4538521ba' }));
    expect(f.recorded.sent[0].map((r) => r.file.title)).toEqual(flattenNodes([act1]).map((p) => p.title));
    expect(f.dirtyTitles()).toEqual(['Trash Bin']);
  });

  it('makes a missing trash bin at the end, and moves a misplaced one last', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.state.files.unshift(f.state.files.pop()!);
    expect(f.ops.ensureTrashBinExists().id).toBe(TRASH_BIN_ID);
    expect(f.titles().at(-1)).toBe('Trash Bin');
    f.state.files.pop();
    const bin = f.ops.ensureTrashBinExists();
    expect(bin).toMatchObject({ id: TRASH_BIN_ID, isTrashBin: true, isStatic: true });
    expect(f.state.files.at(-1)).toBe(bin);
    expect(f.page('Act 1').parent).toBe(f.page('Manuscript'));
  });
});

describe('page fields', () => {
  it('toggles labels by their text and marks the page dirty', () => {
    const f = treeFixture();
    f.load([{ id: 'p', title: 'P', labels: [{ label: 'Draft', color: 'red' }] } as unknown as ProjectFile]);
    const p = f.page('P');
    expect(f.ops.hasFileLabel(p, { label: 'Draft', color: 'blue' })).toBe(true);
    f.ops.toggleFileLabel(p, { label: 'Draft', color: 'blue' });
    expect(p.labels).toEqual([]);
    expect(p.dirty).toBe(true);
    f.ops.toggleFileLabel(p, { label: 'Final', color: 'green' });
    f.ops.toggleFileLabel(p, { label: 'Todo', color: 'grey' });
    f.ops.clearFileLabels(p);
    expect(p.labels).toEqual([]);
  });

  it('gives a page its own copy of a label or status: a colour changed in the list later does not recolour it unseen', () => {
    const f = treeFixture();
    f.load([{ id: 'p', title: 'P' } as unknown as ProjectFile]);
    const p = f.page('P');
    const label = { label: 'Draft', color: 'red' };
    const status = { label: 'Sketch', color: 'grey' };
    f.ops.toggleFileLabel(p, label);
    f.ops.setFileState(p, status);
    label.color = 'blue';
    status.color = 'black';
    expect(p.labels).toEqual([{ label: 'Draft', color: 'red' }]);
    expect(p.state).toEqual({ label: 'Sketch', color: 'grey' });
  });

  it('copies only the known settings and marks dirty only on a change', () => {
    const f = treeFixture();
    f.load([{ id: 'p', title: 'P', settings: {} } as unknown as ProjectFile]);
    const p = f.page('P');
    f.ops.updateFileSettings(p, { unknown: 1 } as never);
    expect(p.dirty).toBeFalsy();
    f.ops.updateFileSettings(p, { fontSize: 'small', stickyPrompts: ['x'] });
    expect(p.settings).toEqual({ fontSize: 'small' });
    expect(p.dirty).toBe(true);
  });

  it('pins and unpins prompts', () => {
    const f = treeFixture();
    f.load([{ id: 'p', title: 'P' } as unknown as ProjectFile]);
    const p = f.page('P');
    expect(f.ops.isStickyPrompt({ id: 'a' }, p)).toBe(false);
    f.ops.stickyPrompt({ id: 'a' }, p);
    f.ops.stickyPrompt({ id: 'b' }, p);
    f.ops.unstickyPrompt({ id: 'a' }, p);
    expect(p.settings!.stickyPrompts).toEqual(['b']);
    expect(f.ops.isStickyPrompt({ id: 'b' }, p)).toBe(true);
  });

  it('sets state, summary and image, and removes the image with null', () => {
    const f = treeFixture();
    f.load([{ id: 'p', title: 'P' } as unknown as ProjectFile]);
    const p = f.page('P');
    f.ops.setFileState(p, { label: 'Done', color: 'green' });
    f.ops.setFileSummary(p, 'sum');
    f.ops.setFileImage(p, 'http://x/a.png');
    expect(p).toMatchObject({ state: { label: 'Done' }, synopsis: 'sum', imageUrl: 'http://x/a.png', dirty: true });
    f.ops.setFileImage(p, null);
    expect('imageUrl' in p).toBe(false);
  });

  it('adds and removes variables without marking pages', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.clean();
    f.ops.addVariable();
    f.ops.addVariable();
    f.state.variables[1].title = 'second';
    f.ops.removeVariable(0);
    expect(f.state.variables).toEqual([{ title: 'second', value: '' }]);
    expect(f.dirtyTitles()).toEqual([]);
  });

  it('arms the leave guard whenever a page is marked', () => {
    const f = treeFixture();
    f.loadTemplate('story');
    f.ops.setDirty(null);
    expect(f.recorded.guards).toBe(0);
    f.ops.setDirty(f.page('Act 1'));
    expect(f.recorded.guards).toBe(1);
  });
});

describe('deleting for good in a cloud project, against the backend', () => {
  let world: CloudWorld;
  beforeAll(async () => {
    world = await startCloudWorld();
  }, 90_000);
  afterAll(async () => world?.stop());
  beforeEach(() => {
    setActivePinia(createPinia());
    world.signIn(signedIn);
    for (const kind of ['log', 'info', 'warn'] as const) vi.spyOn(console, kind).mockImplementation(() => {});
  });

  // Part, its chapter and the chapter's scene, beside a page that stays
  const pages = (): Partial<ProjectFile>[] => [
    { id: 'part', title: 'Part', content: '<p>part</p>', order: 0, parentId: null },
    { id: 'chapter', title: 'Chapter', content: '<p>chapter</p>', order: 0, parentId: 'part' },
    { id: 'scene', title: 'Scene', content: '<p>scene</p>', order: 0, parentId: 'chapter' },
    { id: 'stays', title: 'Stays', content: '<p>stays</p>', order: 1, parentId: null },
  ];
  const everyTitle = (files: ReturnType<CloudWorld['useFilesStore']>) => flattenNodes(files.files).map((p) => p.title);

  it.each([
    ['the trashed page itself', 'part'],
    ['a page below it', 'scene'],
    ['another page', 'stays'],
  ])('removes the descendants at the backend too, and closes the open page when it goes (%s open)', async (_name, openId) => {
    const projectId = await world.cloudProject(pages());
    const files = world.useFilesStore();
    await files.loadCloudProject(projectId);
    files.removeFile('part');
    await files.syncProjectToCloud(false);
    files.selectFile(files.getFile(openId)!);

    await files.permanentlyDeleteFile('part');
    const gone = ['part', 'chapter', 'scene'];
    expect(files.selectedFile?.id ?? null).toBe(gone.includes(openId) ? null : openId);
    expect((await world.storedPages(projectId)).map((p) => p.id).sort()).toEqual([TRASH_BIN_ID, 'stays']);

    // a later load brings none of them back, not even into the trash
    setActivePinia(createPinia());
    const again = world.useFilesStore();
    await again.loadCloudProject(projectId);
    expect(everyTitle(again)).toEqual(['Stays', 'Trash Bin']);
  });

  it('stores a page rescued into the trash with the date of its first rescue', async () => {
    const projectId = await world.cloudProject([...pages(), { id: 'lost', title: 'Lost', content: '<p>lost</p>', order: 0, parentId: 'gone' }]);
    const files = world.useFilesStore();
    await files.loadCloudProject(projectId);
    const lost = files.getFile('lost')!;
    expect(lost.parentId).toBe(TRASH_BIN_ID);
    const rescuedAt = lost.deletedAt;
    expect(rescuedAt).toEqual(expect.any(Number));
    await files.syncProjectToCloud(false);
    expect(await world.storedPage(projectId, 'lost')).toMatchObject({ parentId: TRASH_BIN_ID, deletedAt: rescuedAt, previousParentId: 'gone' });

    setActivePinia(createPinia());
    const again = world.useFilesStore();
    await vi.waitFor(() => expect(Date.now()).toBeGreaterThan(rescuedAt!));
    await again.loadCloudProject(projectId);
    expect(again.getFile('lost')).toMatchObject({ parentId: TRASH_BIN_ID, deletedAt: rescuedAt });
  });
});
