import { describe, expect, it } from 'vitest';
import { matchJson } from './jsonMatch';
import { serializeNodes } from './pageTree';

const INDENT = '      ';
/** The value as the project file writer puts it three levels down: serializeNodes, each line indented. */
const written = (value: unknown) => INDENT + serializeNodes(value).split('\n').join('\n' + INDENT);
/** Where the value's form ends in the text, read from after the indent. */
const end = (value: unknown, text: string) => matchJson(value, text, INDENT.length, INDENT.length);

class Point {
  x = 1;
}
const deep = (levels: number): unknown => (levels === 0 ? 'leaf' : { next: deep(levels - 1) });

describe('finding a value in the text the writer makes of it', () => {
  it.each<[string, unknown]>([
    ['a page', { id: 'p1', title: 'One', content: '<p>a</p>', order: 3, parentId: null, expanded: false, labels: [] }],
    ['escaped texts', { q: '"quoted" \\ back', c: 'line\nbreak\ttab\b\f\r', u: '\u0000\u001f\u007f', s: '\u2028\u2029' }],
    ['letters of two to four bytes and surrogates alone', { t: 'é—😀', lone: '\ud800 and \udfff', swapped: '\udc00\ud800', end: 'x\ud83d' }],
    ['long texts without escapes', { t: `${'a'.repeat(40)} é—😀`, u: 'ü'.repeat(30) }],
    ['long texts with escapes between plain runs', { t: `${'a'.repeat(40)}"${'b'.repeat(30)}\n😀\ud800${'c'.repeat(30)}\\` }],
    ['numbers in their shortest form', { list: [0, -0, 1.5, -2, 1e21, 1e-7, 5e-324, 0.1 + 0.2, 2 ** 53, NaN, Infinity] }],
    ['nested lists and records, empty ones too', { a: [[1, [2, {}]], [], { b: { c: [null, true, false] } }] }],
    ['runtime keys left out at every depth', { children: [1], keep: { parent: 'x', dirty: true, deep: [{ children: 'y', z: 1 }] } }],
    ['what JSON.stringify leaves out or writes as null', { u: undefined, f: () => 1, s: Symbol('s'), list: [undefined, () => 1, Symbol('t')] }],
    ['keys that need escaping and keys that are numbers', { 'a"b': 1, '\n': 2, 10: 'ten', 2: 'two' }],
    ['a record without a prototype', Object.assign(Object.create(null) as object, { a: 1 })],
    ['a value as deep as it is followed', deep(62)],
  ])('%s', (_name, value) => {
    const text = written(value);
    expect(end(value, text)).toBe(text.length);
    // what follows the value is not its concern
    expect(end(value, text + ',\n      {')).toBe(text.length);
  });

  it.each<[string, unknown, (text: string) => string]>([
    ['another indent', { a: [1] }, (t) => t.replace(/\n {8}/, '\n          ')],
    ['a line break of two characters', { a: 1, b: 2 }, (t) => t.replace('\n', '\r\n')],
    ['a number written longer', { order: 1 }, (t) => t.replace('1', '1.0')],
    ['a letter escaped that needs none', { t: 'é' }, (t) => t.replace('é', '\\u00e9')],
    ['a slash escaped', { t: 'a/b' }, (t) => t.replace('/', '\\/')],
    ['upper-case hex digits', { t: '\u001f' }, (t) => t.replace('001f', '001F')],
    ['a short escape written long', { t: '\n' }, (t) => t.replace('\\n', '\\u000a')],
    ['a lone surrogate written as it is', { t: 'a\ud800' }, (t) => t.replace('\\ud800', '\ud800')],
    ['another value', { t: 'abc' }, (t) => t.replace('abc', 'abd')],
    ['a long text that differs at its end', { t: 'x'.repeat(60) }, (t) => t.replace(/x"/, 'y"')],
    ['a long text whose quote is not escaped', { t: `${'x'.repeat(30)}"` }, (t) => t.replace('\\"', '"')],
    ['a long text whose line break is written as it is', { t: `${'x'.repeat(30)}\n` }, (t) => t.replace('\\n', '\n')],
    ['a long text with a surrogate alone written as it is', { t: `${'x'.repeat(30)}\ud800` }, (t) => t.replace('\\ud800', '\ud800')],
    ['a key more than the value has', { a: 1 }, (t) => t.replace('\n      }', ',\n        "b": 2\n      }')],
    ['a key fewer', { a: 1, b: 2 }, (t) => t.replace(/,\n.*"b": 2/, '')],
    ['keys in another order', { a: 1, b: 2 }, (t) => t.replace('"a": 1,\n        "b": 2', '"b": 2,\n        "a": 1')],
    ['a runtime key written', { a: 1 }, (t) => t.replace('\n      }', ',\n        "children": []\n      }')],
    ['an element more', { a: [1] }, (t) => t.replace('1\n', '1,\n          2\n')],
    ['an empty list spread over lines', { a: [] }, (t) => t.replace('[]', '[\n        ]')],
    ['a space before the colon', { a: 1 }, (t) => t.replace('"a":', '"a" :')],
    ['the text cut short', { a: 'text' }, (t) => t.slice(0, -3)],
  ])('differs by %s', (_name, value, change) => {
    const text = change(written(value));
    expect(text).not.toBe(written(value));
    expect(end(value, text)).toBe(-1);
  });

  it.each<[string, unknown]>([
    ['a value with a JSON form of its own', { at: new Date(0) }],
    ['a record with a toJSON of its own', { a: { toJSON: () => 'x' } }],
    ['a class instance', { p: new Point() }],
    ['a value deeper than it is followed', deep(70)],
  ])('leaves %s to serialisation', (_name, value) => {
    expect(end(value, written(value))).toBe(-1);
  });
});
