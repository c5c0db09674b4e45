import { setCssVar } from 'quasar';

// Brand colour variables of the component pack, set in this order on the body.
export const BRAND_COLORS: ReadonlyArray<readonly [string, string]> = [
  ['primary', '#7e7e8e'],
  ['brand', '#4e5dd4'],
  ['brandDark', '#3f49a9'],
  ['secondary', '#8c8269'],
  ['accent', '#3f49a9'],
  ['dark', '#2d2d2d'],
  ['positive', '#8CB272'],
  ['negative', '#9B6273'],
  ['info', '#626F9B'],
  ['warning', '#9B8C62'],
  ['dark-page', '#212121'],
];

export default () => {
  for (const [name, value] of BRAND_COLORS) setCssVar(name, value);
};
