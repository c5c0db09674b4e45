// The independent agent's two tools, their checks, and where an HTML passage of the page lies in
// the editor. Pure: the page HTML and the editor document come in as arguments.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { ToolSchema } from './toolSchemas';

const WARN = '\u26A0\uFE0F';
const SIREN = '\u{1F6A8}';

const MODIFY_DESCRIPTION = [
  `${SIREN} CRITICAL: DOCUMENT CONTAINS HTML TAGS - YOU MUST INCLUDE ALL TAGS IN old_string AND new_string ${SIREN}`,
  '',
  'BEST PRACTICE - USE MULTIPLE TOOL CALLS FOR MULTIPLE CHANGES:',
  'Make several modify calls in one response, each on a small chunk of 1-3 paragraphs. Never replace the whole document in one call.',
  '',
  'Modify document content by finding and replacing exact HTML text. The document is stored as HTML with tags like <p>, <br>, <strong>, <h1>, etc.',
  '',
  'MANDATORY HTML REQUIREMENT:',
  'old_string must include the paragraph tags, e.g. "<p>The old sentence.</p>", not "The old sentence."',
  '',
  'HOW TO USE THIS TOOL:',
  '1. IDENTIFY: find the 1-3 paragraphs of the document to change.',
  '2. COPY: copy their HTML exactly, with all tags.',
  '3. INCLUDE CONTEXT: add 2-3 paragraphs before and after so that old_string is unique.',
  '4. OUTPUT: the modify call with old_string, new_string and reasoning.',
  '5. REPEAT: further modify calls for further changes in the same response.',
  '',
  'COMMON MISTAKES THAT CAUSE FAILURES:',
  '- Leaving out the <p> and </p> tags.',
  '- Changing whitespace, punctuation or entities while copying.',
  '- Replacing the whole document in one call.',
  '',
  'CORRECT EXAMPLE:',
  'old_string: "<p>She opened the door.</p><p>The room was dark.</p>"',
  'new_string: "<p>She pushed the door open.</p><p>The room was dark.</p>"',
  '',
  'WRONG EXAMPLES:',
  '- old_string: "She opened the door." (no tags)',
  '- old_string: the whole document',
].join('\n');

export function getIndependentAgentTools(): ToolSchema[] {
  return [
    {
      type: 'function',
      function: {
        name: 'modify',
        description: MODIFY_DESCRIPTION,
        parameters: {
          type: 'object',
          properties: {
            old_string: {
              type: 'string',
              description:
                WARN +
                ' MUST INCLUDE HTML TAGS! The exact text to find WITH all HTML tags (<p>, </p>, <br>, etc.). Copy directly from the document including all tags. Include 2-3 paragraphs of context before and after (with their tags) to ensure uniqueness.',
            },
            new_string: {
              type: 'string',
              description:
                WARN +
                ' MUST INCLUDE HTML TAGS! The replacement text WITH all HTML tags you want. Example: "<p>The previous paragraph.</p><p>The changed sentence.</p><p>The next paragraph.</p>" This completely replaces old_string.',
            },
            reasoning: { type: 'string', description: 'Explanation of why this change is being made' },
          },
          required: ['old_string', 'new_string', 'reasoning'],
        },
      },
    },
    {
      type: 'function',
      function: {
        name: 'stop',
        description: 'Stop the agent processing when no more changes are needed',
        parameters: {
          type: 'object',
          properties: { reasoning: { type: 'string', description: 'Explanation of why processing is being stopped' } },
          required: ['reasoning'],
        },
      },
    },
  ];
}

export interface ModifyOutcome {
  success: true;
  action: 'modify';
  oldContent: string;
  newContent: string;
  matchIndex: number;
  matchLength: number;
  from: number;
  to: number;
  reasoning: string;
}
export interface StopOutcome {
  success: true;
  action: 'stop';
  reasoning: string;
}
export interface ToolFailure {
  success?: false;
  error: string;
}
export type IndependentToolOutcome = ModifyOutcome | StopOutcome | ToolFailure;

export interface ModifyContext {
  /** The open page's HTML, or null without an open page. */
  pageHtml: string | null;
  /** The live editor's document, or null without one. */
  doc: PMNode | null;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function executeModifyTool(args: Record<string, unknown>, context: ModifyContext): IndependentToolOutcome {
  const oldContent = text(args.old_string);
  const newContent = text(args.new_string);
  const reasoning = text(args.reasoning);
  if (!oldContent || !newContent || !reasoning) {
    return { error: 'Missing required arguments: old_string, new_string, and reasoning are all required' };
  }
  if (context.pageHtml === null) return { error: 'No file is currently open' };
  const content = context.pageHtml;
  if (content.trim() === '') return { error: 'Document is empty' };
  const matchIndex = content.indexOf(oldContent);
  if (matchIndex < 0) {
    return {
      error:
        'Could not find the exact HTML text in the document. Make sure you copied the HTML exactly, including all tags like <p>, </p>, etc. The old_string must match the document content exactly.',
    };
  }
  if (content.indexOf(oldContent, matchIndex + 1) >= 0) {
    return {
      error:
        'Found multiple matches for the provided text. Please include more surrounding context (2-3 paragraphs before and after) to make the match unique.',
    };
  }
  if (!context.doc) return { error: 'Editor not available' };
  const range = findPositionsForHtmlMatch(context.doc, content, matchIndex, oldContent.length);
  if (!range) return { error: 'Could not determine document positions for the matched text' };
  return { success: true, action: 'modify', oldContent, newContent, matchIndex, matchLength: oldContent.length, ...range, reasoning };
}

export function executeStopTool(args: Record<string, unknown>): IndependentToolOutcome {
  const reasoning = text(args.reasoning);
  if (!reasoning) return { error: 'Missing reasoning for stop' };
  return { success: true, action: 'stop', reasoning };
}

export function executeIndependentAgentTool(name: string, args: Record<string, unknown>, context: ModifyContext): IndependentToolOutcome {
  if (name === 'modify') return executeModifyTool(args, context);
  if (name === 'stop') return executeStopTool(args);
  return { error: 'Unknown tool: ' + name };
}

/** The editor range of a passage of the page HTML, found by its text. */
export function findPositionsForHtmlMatch(
  doc: PMNode | null,
  html: string | null,
  index: number,
  length: number,
): { from: number; to: number } | null {
  if (!doc || !html) {
    console.warn('[Agent] No editor or page content to place the passage in.');
    return null;
  }
  const passage = html.slice(index, index + length).replace(/<[^>]*>/g, '');
  if (passage.trim() === '') return null;

  let editorText = '';
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const value = node.text ?? '';
    for (let i = 0; i < value.length; i++) {
      editorText += value[i];
      positions.push(pos + i);
    }
    return false;
  });

  let start = editorText.indexOf(passage);
  let found = passage.length;
  if (start < 0) {
    const collapsed = collapsedMatch(editorText, passage);
    if (collapsed) ({ start, length: found } = collapsed);
  }
  if (start < 0) {
    const head = passage.slice(0, 100).trim();
    start = head ? editorText.indexOf(head) : -1;
  }
  if (start < 0) {
    console.warn('[Agent] Passage not found in the editor:', passage.slice(0, 200), editorText.slice(0, 200));
    return null;
  }
  if (start >= positions.length) return null;
  const last = Math.min(start + found - 1, positions.length - 1);
  return { from: positions[start], to: positions[last] + 1 };
}

/** Where the passage lies when runs of whitespace count as one blank, in the real text. */
function collapsedMatch(editorText: string, passage: string): { start: number; length: number } | null {
  const needle = passage.replace(/\s+/g, ' ').trim();
  if (!needle) return null;
  let collapsed = '';
  const origin: number[] = [];
  for (let i = 0; i < editorText.length; i++) {
    const blank = /\s/.test(editorText[i]);
    if (blank && collapsed.endsWith(' ') && origin.length && /\s/.test(editorText[i - 1])) continue;
    collapsed += blank ? ' ' : editorText[i];
    origin.push(i);
  }
  const at = collapsed.indexOf(needle);
  if (at < 0) return null;
  // the end is measured in the real text, so a run of blanks in the editor counts in full
  const end = origin[at + needle.length - 1];
  return { start: origin[at], length: end - origin[at] + 1 };
}
