// The brainstorm board's state and texts: preparation, the streamed parse, the template values,
// the idea summaries and the result text. Outside text (ideas, messages, values) is substituted
// with split/join, never through a pattern built from it.

export interface BrainstormChild {
  text: string;
  description?: string;
}

export interface BrainstormMessage {
  role: 'user' | 'assistant';
  text: string;
  timestamp: string;
}

export interface BrainstormIdea {
  id?: string;
  text: string;
  description?: string;
  descriptionAppend?: string;
  liked?: boolean;
  disliked?: boolean;
  pinned?: boolean;
  children?: BrainstormChild[];
  tempChildren?: BrainstormChild[];
  conversation?: BrainstormMessage[];
  generationBatchId?: number;
  generating?: boolean;
  removing?: boolean;
  replyEnabled?: boolean;
  replyMessage?: string;
}

export interface BrainstormVariable {
  title: string;
  defaultValue: string;
  value: string;
  fullName: string;
  isFromPromptParameter?: boolean;
  hint?: string;
}

export type BrainstormViewMode = 'grid' | 'list';

export interface BrainstormUiData {
  ideas: BrainstormIdea[];
  pendingNewIdeas: BrainstormIdea[];
  likedIdeas: BrainstormIdea[];
  dislikedIdeas: BrainstormIdea[];
  columns: number;
  nextIdeaId: number;
  viewMode: BrainstormViewMode;
  variables?: BrainstormVariable[];
}

export const DEFAULT_SEPARATOR = '<split/>';

export const BRAINSTORM_DEFAULTS = {
  brainstorm_expandPromptMessage: 'Expand this idea: $Idea',
  brainstorm_subIdeasMessage: 'Generate sub-ideas similar: $Idea',
  brainstorm_similarIdeasMessage: 'Create ideas similar to this idea:\n$Idea',
  brainstorm_replyMessage: '$Message',
} as const;

export type BrainstormSetting = keyof typeof BRAINSTORM_DEFAULTS;

export function brainstormSetting(settings: Record<string, unknown> | null | undefined, name: BrainstormSetting): string {
  const value = settings?.[name];
  return typeof value === 'string' && value !== '' ? value : BRAINSTORM_DEFAULTS[name];
}

/** Masonry columns that fit the window: (width - 32) / 350, kept between 1 and 5. */
export function defaultColumnCount(innerWidth: number): number {
  return Math.min(5, Math.max(1, Math.floor((innerWidth - 32) / 350)));
}

/** Gives a record's board its missing parts and every idea an id and a conversation. */
export function prepareBoard(
  holder: { uiData?: unknown },
  defaults: { columns: number; viewMode: BrainstormViewMode },
): BrainstormUiData {
  if (!holder.uiData) {
    holder.uiData = {
      ideas: [],
      pendingNewIdeas: [],
      likedIdeas: [],
      dislikedIdeas: [],
      columns: defaults.columns,
      nextIdeaId: 1,
      viewMode: defaults.viewMode,
    } satisfies BrainstormUiData;
  }
  const data = holder.uiData as BrainstormUiData;
  data.ideas ??= [];
  data.pendingNewIdeas ??= [];
  data.likedIdeas ??= [];
  data.dislikedIdeas ??= [];
  if (!data.columns) data.columns = defaults.columns;
  if (!data.nextIdeaId) data.nextIdeaId = 1;
  if (!data.viewMode) data.viewMode = defaults.viewMode;
  for (const idea of data.ideas) {
    if (!idea.id) idea.id = 'idea-' + data.nextIdeaId++;
    idea.conversation ??= [];
  }
  return data;
}

/** Splits the answer so far at the separator into the distinct, non-blank idea texts. */
export function parseIdeaTexts(output: string, separator: string = DEFAULT_SEPARATOR): string[] {
  const texts: string[] = [];
  for (const piece of output.split(separator || DEFAULT_SEPARATOR)) {
    const text = piece.trim();
    if (text && !texts.includes(text)) texts.push(text);
  }
  return texts;
}

/** Empties the target list in place and refills it from the answer so far. */
export function refillFromOutput<T extends { text: string }>(target: T[], output: string, separator: string, make: (text: string) => T): void {
  target.splice(0, target.length, ...parseIdeaTexts(output, separator).map(make));
}

/** Appends the pending texts not yet on the board, each with the next id and the batch time. */
export function appendNewIdeas(data: BrainstormUiData, texts: readonly string[], batchId: number): BrainstormIdea[] {
  const added: BrainstormIdea[] = [];
  for (const text of texts) {
    if (data.ideas.some((idea) => idea.text === text)) continue;
    const idea: BrainstormIdea = { id: 'idea-' + data.nextIdeaId++, text, generationBatchId: batchId, conversation: [], children: [] };
    data.ideas.push(idea);
    added.push(idea);
  }
  return added;
}

/** Every "$UI_Name" or "$UI_Name(default)" of the system then the user template, then the parameters. */
export function boardVariables(
  systemPrompt: string,
  userPrompt: string,
  parameters: readonly { name: string; value?: unknown; hint?: unknown }[] = [],
): BrainstormVariable[] {
  const variables: BrainstormVariable[] = [];
  const pattern = /\$UI_(\w+)(?:\(([^)]*)\))?/g;
  const fromSystem = new Set<string>();
  for (const [source, isSystem] of [
    [systemPrompt, true],
    [userPrompt, false],
  ] as const) {
    for (const match of (source ?? '').matchAll(pattern)) {
      const title = match[1];
      if (!isSystem && fromSystem.has(title)) continue;
      if (isSystem) fromSystem.add(title);
      if (variables.some((v) => v.fullName === match[0])) continue;
      const defaultValue = match[2] ?? '';
      variables.push({ title, defaultValue, value: defaultValue, fullName: match[0] });
    }
  }
  for (const parameter of parameters) {
    const value = String(parameter.value ?? '');
    const hint = typeof parameter.hint === 'string' ? parameter.hint : '';
    variables.push({ title: parameter.name, defaultValue: value, value, fullName: parameter.name, isFromPromptParameter: true, hint });
  }
  return variables;
}

export function replaceAll(text: string, name: string, value: string): string {
  return name ? text.split(name).join(value) : text;
}

export interface FilledTemplates {
  systemPrompt: string;
  userPrompt: string;
  /** parameter name → value, for the values that come from the prompt's parameters */
  parameterValues: Record<string, string>;
}

/** Puts the idea summary and the board's values into both templates. */
export function fillTemplates(
  systemPrompt: string,
  userPrompt: string,
  variables: readonly BrainstormVariable[],
  summary: string,
): FilledTemplates {
  let system = replaceAll(systemPrompt ?? '', '$ExistingIdeas', summary);
  let user = replaceAll(userPrompt ?? '', '$ExistingIdeas', summary);
  const parameterValues: Record<string, string> = {};
  for (const variable of variables) {
    if (variable.isFromPromptParameter) {
      parameterValues[variable.title] = variable.value;
      continue;
    }
    system = replaceAll(system, variable.fullName, variable.value);
    user = replaceAll(user, variable.fullName, variable.value);
  }
  return { systemPrompt: system, userPrompt: user, parameterValues };
}

/** The liked, disliked and other ideas under their headings; empty groups left out. */
export function ideaSummary(ideas: readonly BrainstormIdea[], withDetails = false): string {
  const line = (idea: BrainstormIdea) => (withDetails && idea.description ? `${idea.text}\nDetails: ${idea.description}` : idea.text);
  const groups: [string, BrainstormIdea[]][] = [
    ['IDEAS SPECIFICALLY LIKED BY USER:', ideas.filter((i) => i.liked)],
    ['IDEAS SPECIFICALLY DISLIKED BY USER:', ideas.filter((i) => i.disliked && !i.liked)],
    ['IDEAS:', ideas.filter((i) => !i.liked && !i.disliked)],
  ];
  let text = '';
  for (const [heading, list] of groups) {
    if (list.length) text += heading + '\n' + list.map(line).join('\n') + '\n\n';
  }
  return text.trim();
}

/** One idea with its details and related ideas, as a message shows it. */
export function ideaBlock(idea: BrainstormIdea): string {
  let text = 'Idea: ' + idea.text;
  if (idea.description) text += '\n\nDetails: ' + idea.description;
  if (idea.children?.length) {
    text += '\n\nRelated Ideas:';
    for (const child of idea.children) text += '\n- ' + child.text + (child.description ? ': ' + child.description : '');
  }
  return text;
}

/** The liked or pinned ideas, in board order, as the text the result card inserts. */
export function boardResultText(ideas: readonly BrainstormIdea[]): string {
  return ideas
    .filter((idea) => idea.liked || idea.pinned)
    .map((idea) => {
      let text = idea.text;
      if (idea.description) text += '\n\n\n Details:\n\n ' + idea.description;
      if (idea.children?.length) text += '\n\nRelated Ideas:\n\n' + idea.children.map((c) => '\n' + c.text).join('');
      return text + '\n\n===\n\n';
    })
    .join('\n\n\n');
}

/** Likes or unlikes; liking a disliked idea removes the dislike first. */
export function setLiked(data: BrainstormUiData, idea: BrainstormIdea, liked: boolean): void {
  if (liked && idea.disliked) setDisliked(data, idea, false);
  idea.liked = liked;
  toggleIn(data.likedIdeas, idea, liked);
}

export function setDisliked(data: BrainstormUiData, idea: BrainstormIdea, disliked: boolean): void {
  if (disliked && idea.liked) setLiked(data, idea, false);
  idea.disliked = disliked;
  toggleIn(data.dislikedIdeas, idea, disliked);
}

function toggleIn(list: BrainstormIdea[], idea: BrainstormIdea, present: boolean): void {
  const at = list.findIndex((i) => i === idea || (!!idea.id && i.id === idea.id));
  if (present && at < 0) list.push(idea);
  if (!present && at >= 0) list.splice(at, 1);
}

/** With n columns, the idea at index i goes to column i modulo n. */
export function masonryColumns<T>(items: readonly T[], columns: number): T[][] {
  const n = Math.max(1, columns);
  const out: T[][] = Array.from({ length: n }, () => []);
  items.forEach((item, index) => out[index % n].push(item));
  return out;
}

/** The card's class: its like state, and for neutral ideas the tint of its batch. */
export function cardClasses(idea: BrainstormIdea): string[] {
  const classes: string[] = [];
  if (idea.liked) classes.push('liked-card');
  else if (idea.disliked) classes.push('disliked-card');
  else classes.push('neutral-card', 'variation-' + ((idea.generationBatchId ?? 0) % 5));
  if (idea.removing) classes.push('removing-card');
  return classes;
}
