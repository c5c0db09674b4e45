import type { ProjectFileSettings } from '../../lib/types';

export interface SettingOption {
  label: string;
  value: string;
  icon?: string;
  style?: string;
}

export interface SettingRow {
  key: 'fontType' | 'fontSize' | 'editorType' | 'windowWidth';
  title: string;
  defaultValue: string;
  options: SettingOption[];
}

export const FILE_SETTING_ROWS: SettingRow[] = [
  {
    key: 'fontType',
    title: 'Font type',
    defaultValue: 'serif',
    options: [
      { label: ' Serif ', value: 'serif', style: 'font-family: "Baskervville-Regular", Georgia, Garamond, "Times New Roman", Times, "Tolvane Emoji", serif' },
      { label: 'Sans-serif', value: 'sans-serif', style: 'font-family: Roboto, system-ui, "Helvetica Neue", Helvetica, Arial, "Tolvane Emoji", sans-serif; font-weight: 400' },
      { label: 'Monospace', value: 'monospace', style: 'font-family: "JetBrainsMono", "Tolvane Emoji", monospace' },
    ],
  },
  {
    key: 'fontSize',
    title: 'Font size',
    defaultValue: 'medium',
    options: [
      { label: 'Default', value: 'medium', style: 'font-size: 1em' },
      { label: 'Small', value: 'small', style: 'font-size: 0.9em' },
      { label: 'Large', value: 'large', style: 'font-size: 1.2em' },
    ],
  },
  {
    key: 'editorType',
    title: 'Editor type',
    defaultValue: 'regular',
    options: [
      { label: 'Default', value: 'regular', icon: 'density_large' },
      { label: 'Non-indented', value: 'non-indented', icon: 'density_medium' },
      { label: 'Condensed', value: 'condensed', icon: 'density_small' },
    ],
  },
  {
    key: 'windowWidth',
    title: 'Window Width',
    defaultValue: 'regular',
    options: [
      { label: 'Default', value: 'regular', icon: 'width_normal' },
      { label: 'Expanded', value: 'extended', icon: 'width_wide' },
      { label: 'Full Width', value: 'fullwidth', icon: 'width_full' },
    ],
  },
];

/** A missing or unknown value shows as the row's default. */
export function shownSetting(row: SettingRow, settings?: ProjectFileSettings | null): string {
  const value = settings?.[row.key];
  return row.options.some((o) => o.value === value) ? (value as string) : row.defaultValue;
}
