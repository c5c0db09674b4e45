import { ICON_CATALOGUE } from './iconCatalogue';

export const ICONS_PER_PAGE = 48;

export interface IconPage {
  icons: string[];
  matches: number;
  pages: number;
}

/** Case-insensitive substring search over the catalogue, cut into pages of 48. */
export function searchIcons(search: string | null | undefined, page: number, catalogue = ICON_CATALOGUE): IconPage {
  const needle = (search ?? '').toLowerCase();
  const matches = needle ? catalogue.filter((name) => name.toLowerCase().includes(needle)) : [...catalogue];
  const start = (page - 1) * ICONS_PER_PAGE;
  return {
    icons: matches.slice(start, start + ICONS_PER_PAGE),
    matches: matches.length,
    pages: Math.ceil(matches.length / ICONS_PER_PAGE),
  };
}
