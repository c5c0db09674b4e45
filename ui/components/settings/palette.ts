/** The palette colours offered for labels, statuses and the other coloured lists, in order. */
export const PALETTE = [
  'red',
  'pink',
  'purple',
  'deep-purple',
  'indigo',
  'blue',
  'light-blue',
  'cyan',
  'teal',
  'green',
  'light-green',
  'lime',
  'yellow',
  'amber',
  'orange',
  'deep-orange',
  'brown',
  'blue-grey',
] as const;

/** The palette in three runs of six, one per menu column. */
export const PALETTE_COLUMNS: string[][] = [PALETTE.slice(0, 6), PALETTE.slice(6, 12), PALETTE.slice(12, 18)];
