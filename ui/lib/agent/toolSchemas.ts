// The function schemas of the chat agent's ten client tools, in the order they are offered.
const WARN = '\u26A0\uFE0F';
const INFO = '\u2139\uFE0F';
const SIREN = '\u{1F6A8}';

export interface ToolSchema {
  type: 'function';
  function: {
    name: string;
    description: string;
    parameters: {
      type: 'object';
      properties: Record<string, { type: 'string' | 'boolean' | 'number'; description: string; enum?: string[]; default?: unknown }>;
      required: string[];
    };
  };
}

const HTML_WARNING =
  WARN + ' IMPORTANT: Returns content with HTML tags (e.g., <p>, <br>, <strong>, etc.). You MUST account for these tags when using editDocument tool.';

const summaries = {
  includeChildFileSummaries: { type: 'boolean', description: 'Whether to include file summaries in the child files tree', default: false },
  maxSummaryLength: { type: 'number', description: 'Maximum length of summaries to display (characters)', default: 100 },
} as const;

const EDIT_DESCRIPTION = [
  `${SIREN} CRITICAL: FILES CONTAIN HTML TAGS - YOU MUST INCLUDE ALL TAGS IN old_string AND new_string ${SIREN}`,
  '',
  'BEST PRACTICE - USE MULTIPLE TOOL CALLS FOR MULTIPLE CHANGES:',
  'Make several editDocument calls in one response, each on a small chunk of 1-3 paragraphs. Never replace a whole file in one call.',
  '',
  'Edit any file by finding and replacing text. Files are stored as HTML with tags like <p>, <br>, <strong>, etc.',
  '',
  'MANDATORY HTML REQUIREMENT:',
  'old_string must include the paragraph tags, e.g. "<p>The old sentence.</p>", not "The old sentence."',
  '',
  'HOW TO USE THIS TOOL:',
  '1. Read the target file with readFile first (use getCurrentDocument only for the opened file).',
  '2. Identify the 1-3 paragraphs to change.',
  '3. Copy their HTML exactly, with all tags.',
  '4. Add 1-2 paragraphs of context before and after so that old_string is unique.',
  '5. Output the editDocument call with old_string and new_string.',
  '6. Repeat for further changes in the same response.',
  '',
  'COMMON MISTAKES THAT CAUSE FAILURES:',
  '- Leaving out the <p> and </p> tags.',
  '- Changing whitespace, punctuation or entities while copying.',
  '- Replacing a whole file in one call.',
  '',
  'CORRECT EXAMPLE:',
  'old_string: "<p>She opened the door.</p><p>The room was dark.</p>"',
  'new_string: "<p>She pushed the door open.</p><p>The room was dark.</p>"',
  '',
  'CORRECT APPROACH: six paragraphs to change are three calls of two paragraphs each.',
  '',
  'WRONG EXAMPLES:',
  '- old_string: "She opened the door." (no tags)',
  '- old_string: the whole file',
].join('\n');

function tool(name: string, description: string, properties: ToolSchema['function']['parameters']['properties'] = {}, required: string[] = []): ToolSchema {
  return { type: 'function', function: { name, description, parameters: { type: 'object', properties, required } } };
}

export function getChatAgentTools(): ToolSchema[] {
  return [
    tool(
      'getCurrentDocument',
      'Get the currently opened document content as RAW HTML and a list of all child files. ' +
        HTML_WARNING +
        ' Also shows the file hierarchy with metadata for all child files.\n\n' +
        INFO +
        ' NOTE: This tool reads the currently opened file. To edit this file with editDocument, you MUST get its file ID first (displayed in the output). To read other files, use readFile with their file IDs.',
      { ...summaries },
    ),
    tool(
      'listProjectFiles',
      'Get a list of all files in the project with their structure, metadata, and hierarchy. Optionally filter by context type to focus on specific content types.',
      {
        contextType: {
          type: 'string',
          description:
            "Optional filter to only show files of a specific context type (e.g., 'Manuscript', 'Characters', 'Places', 'Notes', 'Research'). If not provided or set to 'all', shows all files regardless of context type.",
        },
        includeSummaries: { type: 'boolean', description: 'Whether to include file summaries in the file tree', default: false },
        maxSummaryLength: summaries.maxSummaryLength,
      },
    ),
    tool(
      'readFile',
      'Read the content of a specific file in the project as RAW HTML. ' +
        HTML_WARNING +
        " Can read full content or just summary. Use the file ID from listProjectFiles (shown as 'ID: abc123' in the brackets). Also shows all child files with their metadata.\n\n" +
        INFO +
        ' NOTE: Use this tool to read ANY file by its ID, including the currently opened file. If you want a shortcut for the current file specifically, use getCurrentDocument. The file ID is required for editDocument and setFileSummary tools.',
      {
        fileId: { type: 'string', description: "The exact file ID from listProjectFiles output (e.g., 'abc123def456', not a file path)" },
        readType: {
          type: 'string',
          description: "Type of read operation: 'full' for complete content or 'summary' for summary only",
          enum: ['full', 'summary'],
          default: 'full',
        },
        ...summaries,
      },
      ['fileId'],
    ),
    tool(
      'setFileSummary',
      "Set the summary (also called synopsis) for any file. Requires a file ID to specify which file to update. (Prefer this tool to appending summary paragraphs to the documents - it sets the summary to file's metadata instead of modifying its content)",
      {
        fileId: { type: 'string', description: WARN + ' REQUIRED: The ID of the file to set the summary for. Must provide a valid file ID.' },
        summary: { type: 'string', description: 'The summary content to set for the file' },
      },
      ['fileId', 'summary'],
    ),
    tool(
      'search',
      'Search through all project files using exact or fuzzy matching. By default, searches in all fields (title, content, and summary) across all context types for comprehensive results. Provide optional parameters if you need to narrow the search scope.',
      {
        searchQuery: {
          type: 'string',
          description: 'The text to search for. Prefer simple keywords for exact or fuzzy matches, no advanced search syntax or logical operators are available.',
        },
        searchType: {
          type: 'string',
          description:
            "Optional: Type of content to search in. Defaults to 'all' which searches across title, content, and summary. Only specify 'title', 'content', or 'summary' if you specifically need to limit the search to a single field.",
          enum: ['title', 'content', 'summary', 'all'],
          default: 'all',
        },
        contextType: {
          type: 'string',
          description:
            "Optional filter to only search files of a specific context type (e.g., 'Manuscript', 'Characters', 'Places', 'Notes', 'Research'). Context types are used to organize the user project's files by their main purpose. Leave empty/undefined to search across all context types. Do not use 'all' as a value.",
        },
        fuzzySearch: { type: 'boolean', description: 'Enable fuzzy search for typo tolerance and approximate matching', default: false },
        maxResults: { type: 'number', description: 'Maximum number of results to return', default: 20 },
        threshold: { type: 'number', description: 'Fuzzy search sensitivity (0.0 = exact match, 1.0 = match anything)', default: 0.3 },
      },
      ['searchQuery'],
    ),
    tool(
      'getAvailableAIPrompts',
      'Get a list of available AI prompts that can be executed for text generation and other tasks by you - the AI agent. Returns prompts with their titles and descriptions so you can choose the most appropriate one.',
    ),
    tool(
      'executeAIPrompt',
      'Execute a specialized AI prompt with input text. Use getAvailableAIPrompts first to find the right prompt ID.',
      {
        promptId: { type: 'string', description: 'ID of the prompt to execute (from getAvailableAIPrompts)' },
        inputText: { type: 'string', description: 'The text input to provide to the prompt' },
      },
      ['promptId', 'inputText'],
    ),
    tool(
      'getAllContextTypes',
      'Get a list of all available context types in the project. Context types help organize files by purpose (e.g., Manuscript, Characters, Places, Notes, Research).',
    ),
    tool(
      'createFile',
      'Create a new file in the project.',
      {
        title: { type: 'string', description: 'The title/name for the new file' },
        content: {
          type: 'string',
          description:
            'Optional initial content for the file as HTML. Use allowed HTML tags: <p> for paragraphs, <h1>, <h2>, <h3> for headings, <strong>, <em>, <br>, <ul>/<ol>/<li> for lists and <pre><code> for code. Keep nesting simple - avoid deeply nested structures. Example: <h1>Chapter 1</h1><p>It was a <strong>dark</strong> night.</p>',
        },
        summary: { type: 'string', description: 'Optional summary/synopsis for the file' },
        parentId: { type: 'string', description: 'Optional ID of the parent file to create this file as a child' },
        contextType: {
          type: 'string',
          description: "Optional context type for organizing the file (e.g., 'Manuscript', 'Characters', 'Places', 'Notes', 'Research')",
        },
      },
      ['title'],
    ),
    tool(
      'editDocument',
      EDIT_DESCRIPTION,
      {
        fileId: {
          type: 'string',
          description:
            WARN +
            ' REQUIRED: The ID of the file to edit. Must provide a valid file ID from listProjectFiles or readFile. To edit the currently opened document, use getCurrentDocument first to get its content.',
        },
        old_string: {
          type: 'string',
          description:
            WARN +
            ' MUST INCLUDE HTML TAGS! The exact text to find WITH all HTML tags (<p>, </p>, <br>, etc.). Copy directly from readFile/getCurrentDocument output including all tags. Include 3-5 lines of context before and after (with their tags) to ensure uniqueness. Example: "<p>The previous paragraph.</p><p>The sentence to change.</p><p>The next paragraph.</p>"',
        },
        new_string: {
          type: 'string',
          description:
            WARN +
            ' MUST INCLUDE HTML TAGS! The replacement text WITH all HTML tags you want. Example: "<p>The previous paragraph.</p><p>The changed sentence.</p><p>The next paragraph.</p>" This completely replaces old_string.',
        },
      },
      ['fileId', 'old_string', 'new_string'],
    ),
  ];
}
