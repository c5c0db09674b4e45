// The whole icon sets, loaded after the first screen, which has only the glyphs the sources name;
// their fonts are the first screen's.
import 'virtual:whole-icon-sets.css';
