import { describe, expect, it } from 'vitest';
import { toHubItem, type HubItem } from './index';
import { cardAction, cardImageUrl, promptLines, splitFeatured, withAllTags, type CardState } from './marketplace';

const item = (id: number, fields: Record<string, unknown> = {}): HubItem => toHubItem({ id, name: `Item ${id}`, ...fields })!;

describe('the hub page lists', () => {
  const items = [
    item(1, { tags: ['Claude', 'Speed: Fast'] }),
    item(2, { tags: ['Claude'], featured: true }),
    item(3, { tags: ['Speed: Fast', 'ChatGPT'] }),
    item(4, { tags: ['ChatGPT', 'Speed: Fast', 'Claude'], featured: true }),
  ];

  it.each([
    { tags: [], ids: [1, 2, 3, 4] },
    { tags: ['Claude'], ids: [1, 2, 4] },
    { tags: ['Claude', 'Speed: Fast'], ids: [1, 4] },
    { tags: ['Open Source'], ids: [] },
  ])('tags $tags keep the items carrying all of them', ({ tags, ids }) => {
    expect(withAllTags(items, tags).map((i) => i.id)).toEqual(ids);
  });

  it('puts the featured items in their own list, each in the server order', () => {
    const { featured, others } = splitFeatured(items);
    expect(featured.map((i) => i.id)).toEqual([2, 4]);
    expect(others.map((i) => i.id)).toEqual([1, 3]);
  });

  it('lists the prompt titles line by line', () => {
    expect(promptLines('Chat\nFix Grammar\n\n  Rewrite \n')).toEqual(['Chat', 'Fix Grammar', 'Rewrite']);
    expect(promptLines(null)).toEqual([]);
  });
});

describe('the card picture', () => {
  it.each([
    { img: 'abc', image: 'https://elsewhere.example/p.png', url: 'https://cdn.example/assets/abc?width=360&height=180&fit=cover' },
    { img: null, image: 'https://elsewhere.example/p.png', url: 'https://elsewhere.example/p.png' },
    { img: null, image: null, url: null },
    { img: '../x?y', image: null, url: 'https://cdn.example/assets/..%2Fx%3Fy?width=360&height=180&fit=cover' },
  ])('img $img, image $image', ({ img, image, url }) => {
    expect(cardImageUrl({ img, image }, 'https://cdn.example/assets/')).toBe(url);
  });
});

describe('the card button', () => {
  const base: CardState = { category: 'Packs', importing: false, modelInstalled: false, anyModelInstalled: true, tracked: false };
  it.each([
    { state: {}, action: 'import' },
    { state: { tracked: true }, action: 'imported' },
    { state: { tracked: true, importing: true }, action: 'importing' },
    { state: { category: 'Models', modelInstalled: true }, action: 'imported' },
    // only the models page reads the installed model
    { state: { category: 'Packs', modelInstalled: true }, action: 'import' },
    { state: { category: 'Prompt_Packages', anyModelInstalled: false, tracked: true }, action: 'no-models' },
    { state: { category: 'Packs', anyModelInstalled: false }, action: 'import' },
    { state: { category: 'Models', anyModelInstalled: false, importing: true }, action: 'importing' },
  ] as { state: Partial<CardState>; action: string }[])('$state gives $action', ({ state, action }) => {
    expect(cardAction({ ...base, ...state })).toBe(action);
  });
});
