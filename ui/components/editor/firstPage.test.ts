// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { rehearseFirstPage } from './firstPage';

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('the rehearsed first page', () => {
  it('leaves nothing in the document and no editor behind', () => {
    document.body.innerHTML = '<div class="kept">page</div>';
    const heads = document.head.innerHTML;
    const destroyed = vi.spyOn(Editor.prototype, 'destroy');
    expect(() => rehearseFirstPage()).not.toThrow();
    expect(document.body.innerHTML).toBe('<div class="kept">page</div>');
    expect(document.head.innerHTML).toBe(heads);
    expect(destroyed).toHaveBeenCalledTimes(1);
  });
});
