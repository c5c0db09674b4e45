// What the "Add to Context" action does to a page. A page without content is left as it is.

export interface ActionPage {
  content: string | null | undefined;
}

export function appendResult(page: ActionPage, text: string): boolean {
  if (!page.content) return false;
  page.content = page.content + '<br>' + text;
  return true;
}

export function replaceResult(page: ActionPage, text: string): boolean {
  if (!page.content) return false;
  page.content = text;
  return true;
}
