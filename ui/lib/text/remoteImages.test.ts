import { describe, expect, it } from 'vitest';
import { imageSources, stripRemoteImages } from './remoteImages';

const DOT = 'data:image/png;base64,iVBORw0KGgo=';

describe('remote images in model output', () => {
  it.each([
    ['a Markdown image rendered', '<p><img src="http://tracker.test/beacon.png" alt="b"></p>', [], '<p></p>', ['http://tracker.test/beacon.png']],
    ['https and single quotes', "<p>Hi <img alt='x' src='https://a.test/p.gif'/> there</p>", [], '<p>Hi  there</p>', ['https://a.test/p.gif']],
    ['an address without scheme', '<img src=//a.test/p.gif>', [], '', ['//a.test/p.gif']],
    ['a relative address', '<img src="beacon.png">', [], '', ['beacon.png']],
    ['an upper-case tag with ">" in a value', '<IMG ALT="a>b" SRC="http://a.test/x.png">', [], '', ['http://a.test/x.png']],
    ['a scheme hidden by character references', '<img src="&#104;ttp://a.test/x.png">', [], '', ['&#104;ttp://a.test/x.png']],
    ['a data URI disguised by references stays data', `<img src="&#100;ata:image/png;base64,AA==">`, [], `<img src="&#100;ata:image/png;base64,AA==">`, []],
    ['an inline image stays', `<p><img src="${DOT}"></p>`, [], `<p><img src="${DOT}"></p>`, []],
    ['an inline image with other sources goes', `<img src="${DOT}" srcset="http://a.test/2x.png 2x">`, [], '', [DOT]],
    ['a picture source', '<picture><source srcset="http://a.test/a.webp"><img src="http://a.test/a.png"></picture>', [], '<picture></picture>', ['http://a.test/a.webp', 'http://a.test/a.png']],
    ['an image without address', '<img alt="x">', [], '', ['<img alt="x">']],
    ['an image the page already held stays', '<p><img src="https://cdn.test/cover.jpg">new</p>', ['https://cdn.test/cover.jpg'], '<p><img src="https://cdn.test/cover.jpg">new</p>', []],
    ['text that only looks like a tag', '<p>a &lt;img src="http://a.test/x.png"&gt; b</p>', [], '<p>a &lt;img src="http://a.test/x.png"&gt; b</p>', []],
    ['an attribute named like src', '<img data-src="x" src="http://a.test/y.png">', [], '', ['http://a.test/y.png']],
  ])('%s', (_name, html, keep, expected, dropped) => {
    expect(stripRemoteImages(html, keep)).toEqual({ html: expected, dropped });
  });

  it('lists the images a page holds, as written', () => {
    expect(imageSources('<p><img src="a.png"><img alt="x"></p><img src=\'b.png\'>')).toEqual(['a.png', 'b.png']);
  });
});
