import { describe, expect, it } from 'vitest';
import { StreamBlocks } from './streamBlocks';

describe('a growing answer in blocks', () => {
  it('hands out each finished block once and keeps the open one apart', () => {
    const blocks = new StreamBlocks();
    expect(blocks.update('One')).toEqual({ restart: false, closed: '', open: 'One' });
    expect(blocks.update('One\n\nTwo')).toEqual({ restart: false, closed: 'One\n\n', open: 'Two' });
    expect(blocks.update('One\n\nTwo more')).toEqual({ restart: false, closed: '', open: 'Two more' });
    expect(blocks.update('One\n\nTwo more\n\n```\na\n\nb')).toEqual({ restart: false, closed: 'Two more\n\n', open: '```\na\n\nb' });
  });

  it('starts over when the text does not continue the finished blocks', () => {
    const blocks = new StreamBlocks();
    blocks.update('One\n\nTwo');
    expect(blocks.update('Other\n\nText')).toEqual({ restart: true, closed: 'Other\n\n', open: 'Text' });
  });
});
