// The built-in project templates. Page ids are fixed, so every project made
// from one template shares them; ids are unique only within a project.
import type { ColoredLabel, ProjectFile, ProjectFileSettings, ProjectVariable } from '../types';

export type ProjectTemplateKey = 'blank' | 'story' | 'nonfiction';

export interface ProjectTemplate {
  files: ProjectFile[];
  variables: ProjectVariable[];
  contextTypes: ColoredLabel[];
  importPromptPackIds: number[];
}

const contextTypes: ColoredLabel[] = [
  { label: 'Manuscript', color: 'blue-grey' },
  { label: 'Characters', color: 'blue' },
  { label: 'Places', color: 'brown' },
  { label: 'Notes', color: 'yellow' },
  { label: 'Research', color: 'deep-orange' },
];

function contextType(label: string): ColoredLabel {
  const found = contextTypes.find((c) => c.label === label);
  if (!found) throw new Error(`unknown context type ${label}`);
  return { label: found.label, color: found.color };
}

interface PageDefinition {
  id: string;
  title: string;
  parentId: string | null;
  order: number;
  icon: string | null;
  expanded?: boolean;
  content?: string;
  isStatic?: boolean;
  settings?: ProjectFileSettings;
}

function page(definition: PageDefinition): ProjectFile {
  const file: Record<string, unknown> = {
    id: definition.id,
    title: definition.title,
    content: definition.content ?? '',
    order: definition.order,
    icon: definition.icon,
    expanded: definition.expanded ?? false,
    synopsis: '',
    note: '',
    state: '',
    labels: [],
    view: 'text',
    parentId: definition.parentId,
  };
  if (definition.isStatic) file.isStatic = true;
  if (definition.settings) file.settings = definition.settings;
  return file as unknown as ProjectFile;
}

function childIcons(...icons: string[]): ProjectFileSettings {
  const [one, two, three] = icons.length === 1 ? [icons[0], icons[0], icons[0]] : icons;
  const settings: ProjectFileSettings = {};
  if (one) settings.childLevel1Icon = one;
  if (two) settings.childLevel2Icon = two;
  if (three) settings.childLevel3Icon = three;
  return settings;
}

function ctx(label: string, base: ProjectFileSettings = {}): ProjectFileSettings {
  return { ...base, contextType: contextType(label) };
}

function trashBin(): ProjectFile {
  return {
    id: '__trash_bin__',
    title: 'Trash Bin',
    content: '',
    order: 99999,
    icon: 'mdi-delete',
    expanded: false,
    synopsis: '',
    note: '',
    state: '',
    labels: [],
    view: 'text',
    parentId: null,
    deletedAt: null,
    previousParentId: null,
    isStatic: true,
    isTrashBin: true,
    settings: {},
  } as unknown as ProjectFile;
}

const writingStyle: ProjectVariable = {
  title: 'WritingStyle',
  value: "The user's preferred writing style has not been specified yet.",
  description:
    'Describe the style of writing you prefer. Be as specific as possible. A well described writing style will result in much more personalised AI generated text. See examples.',
  undeletable: true,
};

const MANUSCRIPT = '23c96fb6-707f-48ed-ae01-ab8ab7393287';
const ACT_1 = '4e957cab-3673-493c-82da-14d4538521ba';
const CHAPTER = 'aabfaa33-1b28-4490-bf69-6bf01fc5cdb3';

// Pages shared by "story" and "nonfiction" after the manuscript part.
function libraryPages(notesIcon: string): ProjectFile[] {
  return [
    page({
      id: 'b3210697-5099-4a03-a574-9873f17eaae7',
      title: 'Characters',
      parentId: null,
      order: 1,
      icon: 'mdi-account-group-outline',
      isStatic: true,
      settings: ctx('Characters', childIcons('mdi-account-box-outline')),
    }),
    page({
      id: 'df3ce928-e324-4eb9-b9f8-5dedd7a05df4',
      title: 'Places',
      parentId: null,
      order: 2,
      icon: 'mdi-earth',
      isStatic: true,
      settings: ctx('Places', childIcons('mdi-map-marker')),
    }),
    page({
      id: 'f1096880-fc1c-43f1-8380-500ffe758c2d',
      title: 'Notes',
      parentId: null,
      order: 3,
      icon: notesIcon,
      isStatic: true,
      settings: ctx('Notes', childIcons('mdi-note-outline')),
    }),
  ];
}

function research(): ProjectFile {
  return page({
    id: '419bf0bc-90a4-408c-9141-017da2605a7c',
    title: 'Research',
    parentId: null,
    order: 4,
    icon: 'mdi-school-outline',
    isStatic: true,
    settings: ctx('Research'),
  });
}

function manuscript(): ProjectFile {
  return page({
    id: MANUSCRIPT,
    title: 'Manuscript',
    parentId: null,
    order: 0,
    icon: 'mdi-book-open-variant',
    expanded: true,
    settings: ctx('Manuscript', childIcons('mdi-book-variant', 'mdi-book-outline')),
  });
}

function blank(): ProjectTemplate {
  return {
    files: [
      page({
        id: 'dg3ce928-e324-4eb9-b9f8-5dedd7a05df4',
        title: 'Get Started!',
        parentId: null,
        order: 0,
        icon: null,
        content:
          '<p><strong>Begin writing your content here.</strong></p>' +
          '<p>Select any text or start on a new line to access the AI prompt selector.<br></p>' +
          '<p>Import Tolvane Hub to view pre-created prompt packs or import additional AI models.</p>' +
          '<p>Automate tasks such as grammar correction or wording improvements by setting up AI Analysis.</p>' +
          '<p><strong>Create something amazing!</strong></p>',
        settings: {},
      }),
      trashBin(),
    ],
    variables: [{ ...writingStyle }],
    contextTypes,
    importPromptPackIds: [9],
  };
}

function story(): ProjectTemplate {
  return {
    files: [
      manuscript(),
      page({ id: ACT_1, title: 'Act 1', parentId: MANUSCRIPT, order: 0, icon: 'mdi-book-variant', expanded: true, settings: ctx('Manuscript') }),
      page({ id: '87848a34-23f9-479e-948a-059bb8d3ddd8', title: 'Act 2', parentId: MANUSCRIPT, order: 1, icon: 'mdi-book-variant', settings: ctx('Manuscript') }),
      page({ id: CHAPTER, title: 'Act 3', parentId: MANUSCRIPT, order: 2, icon: 'mdi-book-variant', content: '<p></p>', settings: ctx('Manuscript') }),
      page({ id: 'bb94fe53-1e99-4a39-9c53-c8fcbbac22af', title: 'Chapter 1', parentId: ACT_1, order: 0, icon: 'mdi-book-outline', settings: ctx('Manuscript') }),
      ...libraryPages('mdi-note-multiple-outline'),
      research(),
      trashBin(),
    ],
    variables: [
      { ...writingStyle },
      {
        title: 'NarrativePOV',
        value: 'Write in 3rd person perspective.',
        description: 'The point of view from which your story is told',
        undeletable: true,
      },
      {
        title: 'NarrativeTense',
        value: 'Use past tense consistently throughout.',
        description: 'The primary tense used in your narrative',
        undeletable: true,
      },
    ],
    contextTypes,
    importPromptPackIds: [9],
  };
}

function nonfiction(): ProjectTemplate {
  return {
    files: [
      manuscript(),
      page({ id: ACT_1, title: 'Foreword', parentId: MANUSCRIPT, order: 0, icon: 'mdi-book-variant', settings: ctx('Manuscript') }),
      page({ id: CHAPTER, title: 'Chapter', parentId: MANUSCRIPT, order: 2, icon: 'mdi-book-outline', content: '<p></p>', settings: ctx('Manuscript') }),
      page({ id: '83a81cc3-ef8a-42cf-a856-b444a82b651a', title: 'Chapter Section', parentId: CHAPTER, order: 0, icon: 'mdi-book-outline' }),
      ...libraryPages('mdi-note-outline'),
      page({
        id: 'm1196880-fc1c-43f1-8380-500ffe778c3d',
        title: 'Ideas',
        parentId: null,
        order: 3,
        icon: 'mdi-lightbulb-multiple-outline',
        isStatic: true,
        settings: childIcons('mdi-lightbulb-outline'),
      }),
      research(),
      trashBin(),
    ],
    variables: [
      { ...writingStyle },
      { title: 'NarrativePOV', value: '', description: 'The point of view from which your content is written', undeletable: true },
      { title: 'NarrativeTense', value: '', description: 'The primary tense used in your writing', undeletable: true },
    ],
    contextTypes,
    importPromptPackIds: [9],
  };
}

const builders: Record<ProjectTemplateKey, () => ProjectTemplate> = { blank, story, nonfiction };

/** A fresh deep copy of a built-in template, or null for an unknown key. */
export function getProjectTemplate(key: string | null | undefined): ProjectTemplate | null {
  if (!key || !Object.prototype.hasOwnProperty.call(builders, key)) return null;
  return JSON.parse(JSON.stringify(builders[key as ProjectTemplateKey]())) as ProjectTemplate;
}
