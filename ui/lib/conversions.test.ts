// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  bytesToBase64,
  collapseBlankLineRuns,
  computeWordDiff,
  encodeTokens,
  expandFileMentions,
  formatDecimal,
  hasFlag,
  hasMultipleParagraphs,
  htmlToMarkdown,
  htmlToPlainText,
  htmlToPromptText,
  looksLikeHtml,
  md5Hex,
  proseBlockCopyText,
  renderMarkdown,
  rewriteMisplacedPageLinks,
  setMarkdownHooks,
  stripHtmlTags,
  stripSurroundingQuotes,
  takeTextHead,
  takeTextTail,
  textToParagraphHtml,
  truncateText,
} from './conversions';
import { loadTokenizer } from './text/tokens';

beforeAll(() => loadTokenizer());

const ID = '0123abcd-4567-89ef-ABCD-0123456789ab';

function parse(html: string): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = html;
  return root;
}

describe('renderMarkdown: page links', () => {
  it.each([
    ['label, space, id in parentheses', `[Chapter] (${ID})!`, ' !'],
    ['label linked directly', `[Chapter](${ID})!`, '!'],
  ])('%s yields a page-link button', (_name, markdown, after) => {
    const root = parse(renderMarkdown(markdown));
    const button = root.querySelector('button.page-link-btn')!;
    expect(button.getAttribute('data-file-id')).toBe(ID);
    expect(button.getAttribute('title')).toBe('Click to open this page');
    expect(button.textContent).toBe('Chapter');
    expect(button.querySelector('svg')?.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(root.querySelector('p')!.textContent).toBe('Chapter' + after);
    expect(root.querySelector('a')).toBeNull();
  });

  it.each([
    ['an ordinary address', '[site](https://example.com)'],
    ['35 id characters', `[x](${ID.slice(1)})`],
    ['37 id characters', `[x](${ID}a)`],
  ])('%s renders as an anchor', (_name, markdown) => {
    const root = parse(renderMarkdown(markdown));
    expect(root.querySelector('a')).not.toBeNull();
    expect(root.querySelector('button')).toBeNull();
  });

  it.each([
    ['text between label and target moves behind the link', `[A] see (${ID})`, `[A](${ID}) see `],
    ['a well-formed link stays', `[A](${ID})`, `[A](${ID})`],
    ['an earlier link on the line keeps its label', `[Site](https://x.org) then (${ID})`, `[Site](https://x.org) then (${ID})`],
    ['a later label still moves', `[Site](https://x.org) [B] (${ID})`, `[Site](https://x.org) [B](${ID}) `],
    ['a run never crosses a line break', `[A] x\n(${ID})`, `[A] x\n(${ID})`],
    ['two misplaced links on a line', `[A] 1 (${ID}) [B] 2 (${ID})`, `[A](${ID}) 1  [B](${ID}) 2 `],
    ['replacement patterns in the label stay literal', `[$& $1 $'] (${ID})`, `[$& $1 $'](${ID}) `],
  ])('rewrite: %s', (_name, input, expected) => {
    expect(rewriteMisplacedPageLinks(input)).toBe(expected);
  });

  it('closes the button and keeps later anchors intact on the same line', () => {
    const root = parse(renderMarkdown(`[Page](${ID}) and [site](https://example.com)`));
    expect(root.querySelector('button.page-link-btn')!.textContent).toBe('Page');
    expect(root.querySelector('a')!.getAttribute('href')).toBe('https://example.com');
    expect(root.querySelector('button a, a button')).toBeNull();
  });
});

describe('renderMarkdown: proposal blocks', () => {
  afterEach(() => setMarkdownHooks({ findParagraphText: () => null, showRemovedDiffs: () => false }));

  it('a "prose" fence is a block without paragraph id or paste button', () => {
    const root = parse(renderMarkdown('```prose\nNew text <b>\n```'));
    const block = root.querySelector('div.prose-block')!;
    expect(block.hasAttribute('data-paragraph-id')).toBe(false);
    expect(block.querySelector('.prose-content')!.textContent).toBe('New text <b>\n');
    expect(block.querySelector('button.blockquote-copy-btn')!.getAttribute('title')).toBe('Copy to clipboard');
    expect(block.querySelector('.prose-paste-btn')).toBeNull();
  });

  it('a "paragraph:" fence of an unknown paragraph keeps the plain body and offers the paste button', () => {
    const root = parse(renderMarkdown('```paragraph:p-7\nBetter\n```'));
    const block = root.querySelector('div.prose-block')!;
    expect(block.getAttribute('data-paragraph-id')).toBe('p-7');
    expect(block.querySelector('.prose-content')!.textContent).toBe('Better\n');
    const paste = block.querySelector('button.prose-paste-btn')!;
    expect(paste.getAttribute('data-paragraph-id')).toBe('p-7');
    expect(paste.getAttribute('title')).toBe('Replace paragraph with this text');
  });

  it.each([
    [false, 'The <span class="diff-added">quick</span> fox'],
    [true, 'The <span class="diff-removed">slow</span><span class="diff-added">quick</span> fox'],
  ])('a known paragraph shows a word diff (removed shown: %s)', (showRemoved, expected) => {
    setMarkdownHooks({ findParagraphText: (id) => (id === 'p1' ? 'The slow fox' : null), showRemovedDiffs: () => showRemoved });
    const root = parse(renderMarkdown('```paragraph:p1\nThe quick fox\n```'));
    expect(root.querySelector('.prose-diff-content')!.innerHTML).toBe(expected);
  });

  it('a failing paragraph look-up logs and falls back to the plain body', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setMarkdownHooks({ findParagraphText: () => { throw new Error('boom'); } });
    const root = parse(renderMarkdown('```paragraph:p1\nText\n```'));
    expect(root.querySelector('.prose-content')!.textContent).toBe('Text\n');
    expect(error).toHaveBeenCalledWith('Error calculating diff:', expect.any(Error));
    error.mockRestore();
  });

  it('the copy button finds the text of its own block', () => {
    const root = parse(renderMarkdown('```prose\nFirst\n```\n\n```paragraph:p2\nSecond\n```'));
    const buttons = root.querySelectorAll('button.blockquote-copy-btn');
    expect([...buttons].map((b) => proseBlockCopyText(b))).toEqual(['First\n', 'Second\n']);
    expect(proseBlockCopyText(document.createElement('button'))).toBeNull();
  });

  it('any other fence is ordinary code', () => {
    const root = parse(renderMarkdown('```json\n{"a": 1}\n```'));
    expect(root.querySelector('pre > code')!.textContent).toBe('{"a": 1}\n');
    expect(root.querySelector('.prose-block')).toBeNull();
  });
});

describe('renderMarkdown: hostile input', () => {
  it.each([
    ['raw HTML is escaped', '<b>bold</b> <script>alert(1)</script>'],
    ['javascript: link', '[click](javascript:alert(1))'],
    ['javascript: link with entity tricks', '[click](jav&#x09;ascript:alert(1))'],
    ['image with onerror', '<img src=x onerror=alert(1)> ![a](x" onerror="alert(1))'],
    ['data: URL image', '![x](data:text/html;base64,PHNjcmlwdD4=)'],
    ['markup in a prose info string', '```paragraph:p"><img src=x onerror=alert(1)>\nhi\n```'],
    ['markup in a page-link label', `[<img src=x onerror=alert(1)>] (${ID})`],
    ['autolink with script URL', '<javascript:alert(1)>'],
  ])('%s leaves no script, handler or script URL', (_name, markdown) => {
    const html = renderMarkdown(markdown);
    const root = parse(html);
    expect(root.querySelector('script, img[onerror], iframe, object')).toBeNull();
    for (const element of root.querySelectorAll('*')) {
      for (const attribute of element.attributes) {
        expect(attribute.name.startsWith('on')).toBe(false);
        expect(attribute.value.replace(/\s/g, '').toLowerCase()).not.toMatch(/^(javascript|vbscript|data:text\/html)/);
      }
    }
    expect(root.querySelector('b')).toBeNull();
  });

  it('the prose info string stays an attribute value', () => {
    const root = parse(renderMarkdown('```paragraph:p"><img src=x>\nhi\n```'));
    expect(root.querySelector('.prose-block')!.getAttribute('data-paragraph-id')).toBe('p"><img src=x>');
    expect(root.querySelector('img')).toBeNull();
  });

  it('unbalanced brackets and fences render as text', () => {
    const root = parse(renderMarkdown('[open (\n```\nno end'));
    expect(root.textContent).toContain('[open (');
    expect(root.textContent).toContain('no end');
  });
});

describe('htmlToMarkdown keeps Turndown defaults', () => {
  it.each([
    ['', ''],
    ['<h1>Title</h1>', 'Title\n====='],
    ['<h2>Sub</h2>', 'Sub\n---'],
    ['<h3>Deep</h3>', '### Deep'],
    ['<p>a <em>b</em> <strong>c</strong></p>', 'a _b_ **c**'],
    ['<ul><li>one</li><li>two</li></ul>', '*   one\n*   two'],
    ['<hr>', '* * *'],
    ['<pre><code>let x = 1;</code></pre>', '    let x = 1;'],
    ['<p>line<br>next</p>', 'line  \nnext'],
    ['<p><a href="https://example.com">site</a></p>', '[site](https://example.com)'],
    ['<details><summary>S</summary><p>Body</p></details>', 'S\n\nBody'],
    ['<p>Hello &amp; *stars*</p>', 'Hello & \\*stars\\*'],
  ])('%j', (html, markdown) => {
    expect(htmlToMarkdown(html)).toBe(markdown);
  });
});

describe('plain and prompt text', () => {
  it.each([
    [null, false, null],
    ['  no tags here  ', false, '  no tags here  '],
    ['<h1>T</h1><p>x <strong>y</strong></p>', false, 'T\n=\n\nx **y**'],
    ['<p>  padded  </p>', true, 'padded'],
  ])('htmlToPlainText(%j, trim %s)', (input, trim, expected) => {
    expect(htmlToPlainText(input as string | null, trim)).toBe(expected);
  });

  it.each([
    ['<p>One</p><p>Two</p>', false, 'OneTwo'],
    ['<p class="x">A<br>B<br/>C</p>', false, 'A\nB\nC'],
    ['<p><span class="mark">x</span><span>y</span><em>z</em></p>', false, 'xy<em>z</em>'],
    ['<p>kept</p>', true, '<p>kept</p>'],
  ])('htmlToPromptText(%j, keep %s)', (input, keep, expected) => {
    expect(htmlToPromptText(input, keep)).toBe(expected);
  });

  it('expands every file mention and keeps the text between them', () => {
    const pages: Record<string, string> = { a: '<p>Alpha $1</p>', b: '<p>Beta $&</p>' };
    const lookup = (id: string) => (id in pages ? { content: pages[id] } : null);
    const html =
      '<p>See <span class="mention" data-type="file" data-id="a" data-label="A">@A</span> and ' +
      '<span class="mention" data-type="file" data-id="b">@B</span> and ' +
      '<span class="mention" data-type="file" data-id="missing">@C</span>.</p>';
    expect(expandFileMentions(html, false, lookup)).toBe('See Alpha $1\n and Beta $&\n and .\n');
  });

  it('keeps HTML when asked', () => {
    const lookup = () => ({ content: '<p>X</p>' });
    const html = '<p><span class="mention" data-type="file" data-id="a">@A</span></p>';
    expect(expandFileMentions(html, true, lookup)).toBe('<p><p>X</p></p>');
  });
});

describe('small string functions', () => {
  const text = 'abc def ghijk';
  it.each([
    ['truncateText', () => truncateText('x'.repeat(31), 30), 'x'.repeat(30) + '...'],
    ['truncateText empty', () => truncateText('', 30), null],
    ['truncateText maximum 0', () => truncateText('abc', 0), '...'],
    ['truncateText short', () => truncateText('abc', 3), 'abc'],
    ['takeTextHead cut moves', () => takeTextHead(text, 8), 'abc def ...'],
    ['takeTextHead cut on space', () => takeTextHead(text, 7), 'abc def'],
    ['takeTextHead no space', () => takeTextHead('abcdefgh', 4), ' ...'],
    ['takeTextHead whole', () => takeTextHead(text, 13), text],
    ['takeTextTail', () => takeTextTail(text, 6), '... ghijk'],
    ['takeTextTail no space', () => takeTextTail('abcdefgh', 3), '... '],
    ['takeTextTail whole', () => takeTextTail(text, 20), text],
    ['takeTextTail cut on space', () => takeTextTail(text, 5), 'ghijk'],
    ['collapse four breaks', () => collapseBlankLineRuns('a\n \n\t\n\nb'), 'a\n\nb'],
    ['collapse keeps two', () => collapseBlankLineRuns('a\n\nb'), 'a\n\nb'],
    ['textToParagraphHtml', () => textToParagraphHtml('a\nb\n\nc\n\n\nd'), '<p>a<br>b</p><p>c</p><p><br>d</p>'],
    ['stripHtmlTags', () => stripHtmlTags('<p>a</p><p><b>b</b></p>'), ' a  b '],
    ['stripSurroundingQuotes', () => stripSurroundingQuotes('  "quoted"  '), 'quoted'],
    ['stripSurroundingQuotes entity', () => stripSurroundingQuotes('&quot;x&quot;'), 'x'],
    ['stripSurroundingQuotes plain', () => stripSurroundingQuotes(' a"b '), 'a"b'],
    ['looksLikeHtml', () => [looksLikeHtml('a <b> c'), looksLikeHtml('a < b')], [true, false]],
    ['hasMultipleParagraphs', () => [hasMultipleParagraphs('a<br> <br>b'), hasMultipleParagraphs('a<br>b')], [true, false]],
    ['hasFlag', () => [hasFlag('6', 2), hasFlag(4, 2), hasFlag(7, 6)], [true, false, true]],
    ['formatDecimal', () => [formatDecimal('3.14159'), formatDecimal(2, 3)], ['3.14', '2.000']],
    ['bytesToBase64', () => bytesToBase64(new Uint8Array([0, 255, 104, 105])), 'AP9oaQ=='],
    ['md5Hex ascii', () => md5Hex('hello'), '5d41402abc4b2a76b9719d911017c592'],
    ['md5Hex UTF-8', () => md5Hex('äö'), '7fd950f631ca49905f44d6f4dd7d805f'],
    ['md5Hex empty', () => md5Hex(''), 'd41d8cd98f00b204e9800998ecf8427e'],
    ['md5Hex outside the basic plane', () => md5Hex('harbour light 🌊'), 'd30b4c403f2f5cbb8d809c7cdeef2528'],
    ['md5Hex long, not a whole number of words', () => md5Hex('x'.repeat(100003)), '1c3a08a4b7259be67fe4bc75f112e095'],
  ])('%s', (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe('tokens and diffs', () => {
  it.each([
    ['', []],
    ['a', [1, 263]],
    ['Hello world', [1, 15043, 3186]],
    ['The quick brown fox', [1, 450, 4996, 17354, 1701, 29916]],
    ['Ünïcödé 😀', [1, 7189, 29876, 30085, 29883, 9289, 29948, 29871, 243, 162, 155, 131]],
  ])('encodeTokens(%j) uses the library defaults', (input, ids) => {
    expect(encodeTokens(input)).toEqual(ids);
  });

  it('white space is a token of its own', () => {
    const parts = computeWordDiff('one  two', 'one two');
    expect(parts.filter((p) => p.removed).map((p) => p.value)).toEqual(['  ']);
    expect(parts.filter((p) => p.added).map((p) => p.value)).toEqual([' ']);
  });

  it.each([
    ['The slow fox jumps', 'The quick fox leaps high'],
    ['', 'new'],
    ['a\n\nb', 'a\nb c'],
  ])('parts rebuild both texts (%j → %j)', (oldText, newText) => {
    const parts = computeWordDiff(oldText, newText);
    expect(parts.filter((p) => !p.added).map((p) => p.value).join('')).toBe(oldText);
    expect(parts.filter((p) => !p.removed).map((p) => p.value).join('')).toBe(newText);
  });
});
