import { truncateText } from '../../lib/text/strings';

// A header shows the start of a project's name and cuts the rest off anyway: laying out a name of
// megabytes on one line would hold the window for seconds, so only its start goes to the page.
const SHOWN_NAME_LENGTH = 300;

export function shownName(name: string | null | undefined): string | null {
  return truncateText(name, SHOWN_NAME_LENGTH);
}
