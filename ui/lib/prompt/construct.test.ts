import { describe, expect, it } from 'vitest';
import { constructPromptInput, missingVariableNotice, type ConstructionEnv } from './construct';
import type { EngineModel, EnginePrompt, PromptRequest, PromptResultRecord, TextMessage } from './records';
import { contextSelectedText, inputCurrentFile, inputSelectedText } from './context';
import { editor, page, project, tagStrippingTools } from '../../test-support/promptFixtures';
import { formatRawChatPrompt, formatRawPrompt } from './rawFormat';
import { removeTrailingStopStrings } from './stopStrings';
import { resolveVariable, substituteVariables } from './placeholders';
import { modelSketch, promptSketch, type Sketch } from '../../test-support/records';

const model: EngineModel = modelSketch({
  id: 'm',
  modelName: 'llama',
  defaultSystemPrompt: 'Model system',
  defaultTemperature: 0.8,
  defaultMaxTokens: 4096,
  defaultTopP: 0.95,
  defaultMinP: 0.05,
  defaultTopK: 40,
  defaultRepeatPenalty: 1.1,
  defaultFrequencyPenalty: 0,
  defaultPresencePenalty: 0,
  defaultSystemPromptPrefix: 'SP',
  defaultSystemPromptSuffix: 'SS',
  defaultUserPromptPrefix: 'UP',
  defaultUserPromptSuffix: 'US',
  defaultAssistantPromptPrefix: 'AP',
  defaultAssistantPromptSuffix: 'AS',
});

const basePrompt: EnginePrompt = promptSketch({ id: 'p', overrideSystemPrompt: true, systemPrompt: 'Sys', userPrompt: '$selection' });

function construct(
  prompt: Sketch<EnginePrompt>,
  req: Partial<PromptRequest> = {},
  opts: { doc?: { before: string; selected: string; after: string } | null; variables?: { title: string; value: string }[]; m?: EngineModel } = {},
) {
  const result = { text: '' } as unknown as PromptResultRecord;
  const env: ConstructionEnv = {
    model: opts.m ?? model,
    project: project({
      selectedFile: page('p1', 'Chapter One', '<p>x</p>', 'short'),
      variables: opts.variables ?? [],
    }),
    editor: opts.doc === null ? null : editor(opts.doc ?? { before: 'Before. ', selected: 'Sel', after: ' After.' }),
    tools: tagStrippingTools,
    result,
  };
  const c = constructPromptInput({ prompt: promptSketch({ ...basePrompt, ...prompt }), ...req }, env);
  return { c, result, messages: c.textMessages.map((m) => [m.type, m.text]) };
}

describe('placeholder substitution', () => {
  it.each<[string, string, Partial<PromptRequest>, string]>([
    ['inserted text is not scanned again', 'Edit: $selection', { text: 'price $text and $input, $& $$ $1' }, 'Edit: price $text and $input, $& $$ $1'],
    ['longest name first', '[$text500Before|$text]', { text: 'x' }, '[Before. |Before. Sel After.]'],
    ['selection from the editor without input', '$selection', { text: '' }, 'Sel'],
    ['text or selection and chat take the input', '$textOrSelection/$chat', { text: 'in' }, 'in/in'],
    ['after and node texts', '$textAfter|$nodeBefore|$nodeAfter|$nodeParent', { text: 'x' }, ' After.|NB|NA|NP'],
    ['text around the selection', '$textAround(3)(4)', { text: 'x' }, 'e. Sel Aft'],
    ['an unknown name stays', '$nothing here', { text: 'x' }, '$nothing here'],
    ['input without input items is the text', '<$input>', { text: 'abc' }, '<abc>'],
  ])('%s', (_n, user, req, expected) => {
    expect(construct({ userPrompt: user }, req).c.userPrompt).toBe(expected);
  });

  it.each<[string, string, { title: string; value: string }[], Sketch<EnginePrompt>, Partial<PromptRequest>, string]>([
    ['variable values keep "$" patterns', 'V: $Hero', [{ title: 'Hero', value: "$& $1 $' $` $$" }], {}, {}, "V: $& $1 $' $` $$"],
    ['titles are plain text, not patterns', '$a.b|$a+b|$(x)', [{ title: 'a.b', value: 'dot' }, { title: 'a+b', value: 'plus' }, { title: '(x)', value: 'par' }], {}, {}, 'dot|plus|par'],
    ['a dot in a title matches only a dot', '$aXb', [{ title: 'a.b', value: 'dot' }], {}, {}, '$aXb'],
    [
      'parameter values keep "$" patterns',
      'P: $tone',
      [],
      { hasParameters: true, parameters: [{ name: 'tone', prefixWith: '[', suffixWith: ']' }] },
      { parametersValue: [{ name: 'tone', value: "$& and $'" }] },
      "P: [$& and $']",
    ],
  ])('%s', (_n, user, variables, prompt, req, expected) => {
    expect(construct({ userPrompt: user, ...prompt }, { text: 'x', ...req }, { variables }).c.userPrompt).toBe(expected);
  });

  it('leaves text-around placeholders and empties page placeholders without an editor', () => {
    const { c } = construct({ userPrompt: '$textAround(1)(1)|$text|$selection' }, { text: '' }, { doc: null });
    expect(c.userPrompt).toBe('$textAround(1)(1)||');
  });

  it('replaces the user template by a text carrying the marker', () => {
    const { c } = construct({ userPrompt: 'ignored' }, { text: 'Do $$$replaceUserPrompt$$$this' });
    expect(c.userPrompt).toBe('Do this');
    expect(c.promptResultInput).toBe('Do $$$replaceUserPrompt$$$this');
  });

  it('describes the open page', () => {
    const { c } = construct({ userPrompt: '$currentFileMetadata' }, { text: 'x' });
    expect(JSON.parse(c.userPrompt)).toEqual({
      title: 'Chapter One',
      id: 'p1',
      synopsis: 'short',
      state: '',
      labels: [],
      contextType: '',
      icon: 'mdi-file-outline',
    });
  });
});

describe('parameters and variables', () => {
  const params = { hasParameters: true, parameters: [{ name: 'tone', prefixWith: 'Tone: ', suffixWith: '.' }, { name: 'unset' }] };
  it.each<[string, unknown, string]>([
    ['a value gets its prefix and suffix', 'dark', 'A Tone: dark. $unset'],
    ['an empty value leaves no prefix', '', 'A  $unset'],
    ['a choice object gives its value', { label: 'Dark', value: 'dark' }, 'A Tone: dark. $unset'],
  ])('%s', (_n, value, expected) => {
    const { c } = construct(
      { ...params, userPrompt: 'A $tone $unset' },
      { text: 'x', parametersValue: [{ name: 'tone', value, prefixWith: 'Tone: ', suffixWith: '.' }] },
    );
    expect(c.userPrompt).toBe(expected);
  });

  it('names the first empty variable in use and still fills the others', () => {
    const variables = [
      { title: 'Unused', value: '' },
      { title: 'A', value: '' },
      { title: 'B', value: 'bee' },
    ];
    const { c } = construct({ userPrompt: '[$A][$B]' }, { text: 'x' }, { variables });
    expect(c.userPrompt).toBe('[][bee]');
    expect(c.missingVariable?.title).toBe('A');
    expect(missingVariableNotice(c)).toEqual({
      message: 'Variable $A is not set. The prompt output might not be ideal.',
      type: 'warning',
      position: 'bottom-right',
      closeBtn: true,
    });
  });

  it('expands a variable inside a variable one level only', () => {
    const variables = [
      { title: 'Outer', value: 'is $Inner' },
      { title: 'Inner', value: 'deep $Core' },
      { title: 'Core', value: 'core' },
    ];
    expect(construct({ userPrompt: '$Outer' }, { text: 'x' }, { variables }).c.userPrompt).toBe('is deep $Core');
    expect(substituteVariables('$Inner $Missing', variables)).toBe('deep $Core $Missing');
    expect(resolveVariable('Outer', variables)).toBe('is deep $Core');
    expect(resolveVariable('Nobody', variables)).toBeNull();
  });
});

describe('inputs and context', () => {
  it.each<[string, Partial<PromptRequest>, string]>([
    ['one input item gives only its text', { userInputs: [inputSelectedText] }, 'Sel'],
    [
      'two input items get both headings',
      { userInputs: [inputCurrentFile, inputSelectedText] },
      '## File Chapter One Text: \nBefore. Sel After.\n\n## Selected Text inside File Chapter One:  \nSel\n\n',
    ],
  ])('%s', (_n, req, expected) => {
    const { c } = construct({ userPrompt: '$input' }, { text: 'typed', ...req });
    expect(c.userPrompt).toBe(expected);
  });

  it('puts the context block in place of "$context"', () => {
    const { c } = construct({ userPrompt: 'Go.$context' }, { text: 'in', contextTypes: [contextSelectedText] });
    expect(c.userPrompt).toBe('Go.\n# Context: \nin\n\n \n\n');
  });

  it('empties "$context" without items', () => {
    expect(construct({ userPrompt: 'Go.$context' }, { text: 'in' }).c.userPrompt).toBe('Go.');
  });
});

describe('messages', () => {
  const hist = (...types: string[]): TextMessage[] => types.map((t, i) => ({ type: t, text: `${t}${i}` }));
  it.each<[string, Sketch<EnginePrompt>, Partial<PromptRequest>, [string, string][]]>([
    ['a text input', {}, { text: 'in' }, [['system', 'Sys'], ['user', 'in']]],
    ['a history starting with the assistant gets the template', { userPrompt: 'T' }, { text: hist('assistant', 'user') }, [['system', 'Sys'], ['user', 'T'], ['assistant', 'assistant0'], ['user', 'user1']]],
    ['a history starting with the user does not', { userPrompt: 'T' }, { text: hist('user', 'assistant') }, [['system', 'Sys'], ['user', 'user0'], ['assistant', 'assistant1']]],
    ['extended chat messages', { hasExtendedChatMessages: true, assistantPrompt: 'A', userPrompt2: 'U2' }, { text: 'in' }, [['system', 'Sys'], ['user', 'in'], ['assistant', 'A'], ['user', 'U2']]],
    ['an empty message is one space', { userPrompt: '$selection' }, { text: '' }, [['system', 'Sys'], ['user', 'Sel']]],
    ['empty system becomes a space', { systemPrompt: '' }, { text: 'x' }, [['system', ' '], ['user', 'x']]],
    ['model system prompt without override', { overrideSystemPrompt: false }, { text: 'x' }, [['system', 'Model system'], ['user', 'x']]],
    ['appended messages come last', {}, { text: 'x', appendMessages: [{ type: 'assistant', text: 'prev' }, { type: 'user', text: 'more' }] }, [['system', 'Sys'], ['user', 'x'], ['assistant', 'prev'], ['user', 'more']]],
    ['agent messages follow', {}, { text: 'x', agentMessages: [{ type: 'user', text: 'judge' }] }, [['system', 'Sys'], ['user', 'x'], ['user', 'judge']]],
    ['agent messages only', {}, { text: 'x', agentMessages: [{ type: 'user', text: 'judge' }], agentMessagesOnly: true }, [['user', 'judge']]],
    ['blank line runs collapse', { userPrompt: 'a\n\n \n\nb' }, { text: 'x' }, [['system', 'Sys'], ['user', 'a\n\nb']]],
    [
      'executed messages are sent with new appended ones',
      {},
      { text: 'x', executedTextMessages: [{ type: 'user', text: 'old' }], appendMessages: [{ type: 'user', text: 'old' }, { type: 'user', text: 'new' }] },
      [['user', 'old'], ['user', 'new']],
    ],
  ])('%s', (_n, prompt, req, expected) => {
    expect(construct(prompt, req).messages).toEqual(expected);
  });

  // what the model wrote or the writer typed is never read as a template
  it.each<[string, Partial<PromptRequest>, [string, string][]]>([
    [
      'a reply and the answer it follows',
      { appendMessages: [{ type: 'assistant', text: 'Use $selection or $text' }, { type: 'user', text: 'Keep $Hero and $context' }] },
      [['assistant', 'Use $selection or $text'], ['user', 'Keep $Hero and $context']],
    ],
    [
      'agent turns',
      { agentMessages: [{ type: 'assistant', text: 'Draft: $textOrSelection $chat' }, { type: 'user', text: '$text500Before $input' }] },
      [['assistant', 'Draft: $textOrSelection $chat'], ['user', '$text500Before $input']],
    ],
  ])('%s reach the request as they were said', (_n, req, said) => {
    const { messages } = construct({ userPrompt: '$selection' }, { text: 'x', ...req }, { variables: [{ title: 'Hero', value: 'Ann' }] });
    expect(messages).toEqual([['system', 'Sys'], ['user', 'x'], ...said]);
  });

  it.each<[string, Partial<PromptRequest>, [string, string][]]>([
    ['after the reused messages', {}, [['system', 'Edited'], ['user', 'edited input'], ['assistant', 'First $selection'], ['user', 'Improve']]],
    ['in place of them when only they count', { agentMessagesOnly: true }, [['assistant', 'First $selection'], ['user', 'Improve']]],
  ])('a run from an edited preview gets its agent messages %s', (_n, req, expected) => {
    const edited = { ...construct({}, { text: 'x' }).c, textMessages: [{ type: 'system', text: 'Edited' }, { type: 'user', text: 'edited input' }] };
    const agentMessages = [{ type: 'assistant', text: 'First $selection' }, { type: 'user', text: 'Improve' }];
    const { messages, c } = construct({}, { text: 'x', forceInput: edited, agentMessages, ...req });
    expect(messages).toEqual(expected);
    // the preview itself is left as it was
    expect(edited.textMessages).toHaveLength(2);
    expect(c.userPrompt).toBe(edited.userPrompt);
  });

  it('fills the answers of earlier runs of a chain without reading them as templates', () => {
    const { c } = construct(
      { userPrompt: 'Improve: $output.Default Run / $output.Default Run 2 ($selection)' },
      { text: 'in', runOutputs: [{ name: 'Default Run', text: 'A $selection $& $1' }, { name: 'Default Run 2', text: "B $' $`" }] },
    );
    expect(c.userPrompt).toBe("Improve: A $selection $& $1 / B $' $` (in)");
  });

  it('shows the input and appended messages on the result', () => {
    const { result } = construct({ userPrompt: 'U' }, { text: hist('user', 'assistant', 'user') });
    expect(result.input).toBe('user2');
    const r2 = construct({ userPrompt: 'Template' }, { text: '' }).result;
    expect(r2.input).toBe('Template');
  });
});

describe('sampling and format', () => {
  it.each<[string, Sketch<EnginePrompt>, Partial<PromptRequest>, EngineModel, unknown]>([
    ['a forced temperature of 0 is a value', { settings: { overrideTemperature: true, temperature: 0.5 } }, { forceTemperature: 0 }, model, 0],
    ['the prompt override without a forced value', { settings: { overrideTemperature: true, temperature: 0.5 } }, { forceTemperature: null }, model, 0.5],
    ['the model default', {}, {}, model, 0.8],
    ['a reasoning model takes none', {}, { forceTemperature: 0.3 }, { ...model, modelName: 'gpt-5-mini' }, undefined],
  ])('%s', (_n, prompt, req, m, expected) => {
    expect(construct(prompt, { text: 'x', ...req }, { m }).c.temperature).toBe(expected);
  });

  it('takes the reasoning effort of the request, the prompt, then the model', () => {
    const m = { ...model, modelName: 'o3', defaultReasoningEffort: 'low' };
    expect(construct({}, { text: 'x', reasoningEffort: 'high' }, { m }).c.reasoningEffort).toBe('high');
    expect(construct({ reasoningEffort: 'medium' }, { text: 'x' }, { m }).c.reasoningEffort).toBe('medium');
    expect(construct({}, { text: 'x' }, { m }).c.reasoningEffort).toBe('low');
    expect(construct({}, { text: 'x', reasoningEffort: 'high' }).c.reasoningEffort).toBeUndefined();
  });

  it('uses all six of the prompt\'s own format values', () => {
    const own = {
      overridePromptFormat: true,
      systemPromptPrefix: 's<',
      systemPromptSuffix: '>s',
      userPromptPrefix: 'u<',
      userPromptSuffix: '>u',
      assistantPromptPrefix: 'a<',
      assistantPromptSuffix: '>a',
    };
    const { c } = construct(own, { text: 'x' });
    expect([c.systemPrefix, c.systemSuffix, c.userPrefix, c.userSuffix, c.assistantPrefix, c.assistantSuffix]).toEqual([
      's<', '>s', 'u<', '>u', 'a<', '>a',
    ]);
    expect(construct({}, { text: 'x' }).c.assistantSuffix).toBe('AS');
  });

  it('takes the override flags of the prompt for sampling', () => {
    const { c } = construct(
      { settings: { overrideMaxTokens: true, maxTokens: 100, overrideTopP: true, topP: 0.5, overridePresencePenalty: true, presencePenalty: 1 } },
      { text: 'x' },
    );
    expect([c.maxTokens, c.topP, c.presencePenalty, c.frequencyPenalty, c.topK]).toEqual([100, 0.5, 1, 0, 40]);
  });

  it('reuses a forced construction with fresh sampling choices', () => {
    const first = construct({}, { text: 'x' }).c;
    const { c, result } = construct({}, { text: 'other', forceInput: { ...first, promptResultInput: 'shown' }, forceTemperature: 0.1 });
    expect(c.textMessages).toEqual(first.textMessages);
    expect(c.temperature).toBe(0.1);
    expect(result.input).toBe('shown');
  });
});

describe('raw formats and stop strings', () => {
  it('formats a chat as one raw text', () => {
    const text = formatRawChatPrompt('<s>', '</s>', '<u>', '</u>', '<a>', '</a>', [
      { type: 'system', text: 'S' },
      { type: 'user', text: 'U\n\n\n\nV' },
      { type: 'tool', text: 'T' },
      { type: 'assistant', text: 'A' },
    ]);
    expect(text).toBe('<s>S</s><u>U\n\nV</u><a>A</a><a>');
    expect(formatRawPrompt('<s>', '</s>', 'S', '<u>', '</u>', 'U', '<a>', '</a>')).toBe('<s>S</s><u>U</u><a>');
  });

  it.each<[string, string, string]>([
    ['both stop strings once each at the end', 'Answer<|start_header_id|><|eot_id|>\n', 'Answer'],
    ['a stop string inside the answer stays', 'Use <|eot_id|> as marker.', 'Use <|eot_id|> as marker.'],
    ['an answer ending in ">" keeps it', 'See <b>', 'See <b>'],
    ['the same stop string twice goes once', 'x<|eot_id|><|eot_id|>', 'x<|eot_id|>'],
  ])('%s', (_n, text, expected) => {
    expect(removeTrailingStopStrings(text, ['<|start_header_id|>', '<|eot_id|>'])).toBe(expected);
  });
});
