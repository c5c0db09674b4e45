import { describe, expect, it } from 'vitest';
import { getProjectTemplate } from './index';

const variableTitles = ['WritingStyle', 'NarrativePOV', 'NarrativeTense'];

describe('project templates', () => {
  it.each([
    ['blank', ['Get Started!', 'Trash Bin'], ['WritingStyle']],
    ['story', ['Manuscript', 'Act 1', 'Act 2', 'Act 3', 'Chapter 1', 'Characters', 'Places', 'Notes', 'Research', 'Trash Bin'], variableTitles],
    [
      'nonfiction',
      ['Manuscript', 'Foreword', 'Chapter', 'Chapter Section', 'Characters', 'Places', 'Notes', 'Ideas', 'Research', 'Trash Bin'],
      variableTitles,
    ],
  ])('%s has its pages in list order and its variables', (key, titles, variables) => {
    const template = getProjectTemplate(key)!;
    expect(template.files.map((f) => f.title)).toEqual(titles);
    expect(template.variables.map((v) => v.title)).toEqual(variables);
    expect(template.variables.every((v) => v.undeletable)).toBe(true);
    expect(template.contextTypes.map((c) => `${c.label}:${c.color}`)).toEqual([
      'Manuscript:blue-grey',
      'Characters:blue',
      'Places:brown',
      'Notes:yellow',
      'Research:deep-orange',
    ]);
    expect(template.importPromptPackIds).toEqual([9]);
    // every parent named by a page is a page of the same template
    const ids = new Set(template.files.map((f) => f.id));
    expect(template.files.every((f) => f.parentId === null || ids.has(f.parentId))).toBe(true);
    const bin = template.files[template.files.length - 1];
    expect(bin).toMatchObject({ id: '__trash_bin__', order: 99999, icon: 'mdi-delete', isStatic: true, isTrashBin: true, deletedAt: null, previousParentId: null, settings: {} });
  });

  it('answers null for an unknown key and a fresh copy each time', () => {
    expect(getProjectTemplate('cloud')).toBeNull();
    expect(getProjectTemplate('toString')).toBeNull();
    const first = getProjectTemplate('story')!;
    first.files[0].title = 'changed';
    first.files[0].settings!.contextType!.label = 'changed';
    first.variables[0].value = 'changed';
    const second = getProjectTemplate('story')!;
    expect(second.files[0].title).toBe('Manuscript');
    expect(second.files[0].settings!.contextType!.label).toBe('Manuscript');
    expect(second.variables[0].value).toBe("The user's preferred writing style has not been specified yet.");
  });

  it('gives the story pages their icons, static flags, child icons and context types', () => {
    const files = getProjectTemplate('story')!.files;
    const byTitle = Object.fromEntries(files.map((f) => [f.title, f]));
    expect(byTitle['Manuscript']).toMatchObject({
      id: '23c96fb6-707f-48ed-ae01-ab8ab7393287',
      expanded: true,
      icon: 'mdi-book-open-variant',
      settings: { childLevel1Icon: 'mdi-book-variant', childLevel2Icon: 'mdi-book-outline', contextType: { label: 'Manuscript', color: 'blue-grey' } },
    });
    expect(byTitle['Manuscript'].settings!.childLevel3Icon).toBeUndefined();
    expect(byTitle['Act 3'].content).toBe('<p></p>');
    expect(byTitle['Chapter 1'].parentId).toBe('4e957cab-3673-493c-82da-14d4538521ba');
    expect(byTitle['Characters'].settings).toEqual({
      childLevel1Icon: 'mdi-account-box-outline',
      childLevel2Icon: 'mdi-account-box-outline',
      childLevel3Icon: 'mdi-account-box-outline',
      contextType: { label: 'Characters', color: 'blue' },
    });
    expect(files.filter((f) => f.isStatic).map((f) => f.title)).toEqual(['Characters', 'Places', 'Notes', 'Research', 'Trash Bin']);
    expect(byTitle['Act 1'].isStatic).toBeUndefined();
  });

  it('gives the nonfiction Ideas page no context type and Chapter Section no settings', () => {
    const files = getProjectTemplate('nonfiction')!.files;
    const byTitle = Object.fromEntries(files.map((f) => [f.title, f]));
    expect(byTitle['Ideas'].settings!.contextType).toBeUndefined();
    expect(byTitle['Ideas'].order).toBe(byTitle['Notes'].order);
    expect('settings' in byTitle['Chapter Section']).toBe(false);
    expect(getProjectTemplate('nonfiction')!.variables.slice(1).map((v) => v.value)).toEqual(['', '']);
  });
});
