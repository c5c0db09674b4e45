import { describe, expect, it } from 'vitest';
import { clampLeftWidth, clampRightWidth, fitToRow, mainPanelWidth, reclampAfterResize, type PanelRow } from './panelWidths';

const row = (rowWidth: number, leftWidth: number, rightWidth: number, leftShown = true, rightShown = true): PanelRow => ({
  rowWidth,
  leftWidth,
  rightWidth,
  leftShown,
  rightShown,
});

describe('dragging the left handle', () => {
  it.each([
    { name: 'far right stops where the page keeps 400', row: row(1200, 300, 350), proposed: 1000, expected: 442 },
    { name: 'far left stops at the minimum', row: row(1200, 300, 350), proposed: 100, expected: 280 },
    { name: 'a width in range is taken', row: row(1200, 300, 350), proposed: 330, expected: 330 },
    { name: 'without the right panel only one handle counts', row: row(1200, 300, 0, true, false), proposed: 1000, expected: 796 },
    { name: 'a narrow row shrinks it below its minimum', row: row(900, 300, 350), proposed: 300, expected: 142 },
    { name: 'the minimum never squeezes the page', row: row(1000, 300, 350), proposed: 200, expected: 242 },
    { name: 'no room at all gives 0, not a negative width', row: row(700, 300, 600), proposed: 300, expected: 0 },
  ])('$name', ({ row: r, proposed, expected }) => {
    expect(clampLeftWidth(proposed, r)).toBe(expected);
  });
});

describe('dragging the right handle', () => {
  it.each([
    { name: 'far left stops where the page keeps 400', row: row(1200, 300, 350), proposed: 900, expected: 492 },
    { name: 'far right stops at the minimum', row: row(1200, 300, 450), proposed: 100, expected: 400 },
    { name: 'without the left panel only one handle counts', row: row(1200, 0, 350, false, true), proposed: 900, expected: 796 },
  ])('$name', ({ row: r, proposed, expected }) => {
    expect(clampRightWidth(proposed, r)).toBe(expected);
  });
});

describe('the page between the panels', () => {
  it.each([
    { row: row(1200, 300, 350), expected: 542 },
    { row: row(1200, 300, 0, true, false), expected: 896 },
    { row: row(1200, 0, 0, false, false), expected: 1200 },
    { row: row(700, 300, 350), expected: 400 },
  ])('in $row.rowWidth px with $row.leftWidth/$row.rightWidth is $expected px', ({ row: r, expected }) => {
    expect(mainPanelWidth(r)).toBe(expected);
  });
});

describe('after a window resize', () => {
  it.each([
    { name: 'room to spare: the left grows by a pixel, the right to its minimum', row: row(1400, 300, 350), expected: { leftWidth: 301, rightWidth: 400 } },
    { name: 'a right panel above its minimum grows by a pixel', row: row(1400, 300, 420), expected: { leftWidth: 301, rightWidth: 421 } },
    { name: 'a narrower window: both give way to the page together', row: row(800, 300, 350), expected: { leftWidth: 168, rightWidth: 224 } },
    { name: 'at 768 px the file tree keeps room for its titles', row: row(768, 300, 350), expected: { leftWidth: 155, rightWidth: 205 } },
    { name: 'a hidden panel stays at 0', row: row(1400, 0, 420, false, true), expected: { leftWidth: 0, rightWidth: 421 } },
    { name: 'a phone-wide window squeezes both shown panels to nothing', row: row(390, 300, 350), expected: { leftWidth: 0, rightWidth: 0 } },
    { name: 'back at 1024 px the squeezed panels come back together', row: row(1024, 0, 0), expected: { leftWidth: 254, rightWidth: 362 } },
    { name: 'a squeezed panel comes back alone when the other is hidden', row: row(1024, 0, 0, true, false), expected: { leftWidth: 280, rightWidth: 0 } },
  ])('$name', ({ row: r, expected }) => {
    expect(reclampAfterResize(r)).toEqual(expected);
  });
});

describe('opening widths in a narrow window', () => {
  it.each([
    { name: 'widths that fit stay, even under the right minimum', row: row(1280, 300, 350), expected: { leftWidth: 300, rightWidth: 350 } },
    { name: 'the desktop default window narrows both panels together', row: row(1024, 300, 350), expected: { leftWidth: 284, rightWidth: 332 } },
    { name: 'at 800 px the file tree keeps room for its titles', row: row(800, 300, 350), expected: { leftWidth: 181, rightWidth: 211 } },
    { name: 'a window narrower still: both keep a share', row: row(700, 300, 350), expected: { leftWidth: 135, rightWidth: 157 } },
    { name: 'a single panel with one handle', row: row(700, 0, 350, false, true), expected: { leftWidth: 0, rightWidth: 296 } },
  ])('$name', ({ row: r, expected }) => {
    expect(fitToRow(r)).toEqual(expected);
  });
});
