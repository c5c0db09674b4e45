// The whole icon sets, loaded after the first screen, which has only the glyphs the sources name.
import '@quasar/extras/mdi-v7/mdi-v7.css';
import '@quasar/extras/line-awesome/line-awesome.css';
