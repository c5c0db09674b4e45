// The serif face "customfont" comes with the build: every file its faces name is a WOFF2 file of
// the installed font package, so a machine without Baskervville still shows it.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';

const stylesheet = readFileSync(new URL('./app.scss', import.meta.url), 'utf8');
const resolve = createRequire(import.meta.url).resolve;

const faces = [...stylesheet.matchAll(/@font-face\s*{([^}]*)}/g)].map((m) => m[1]).filter((body) => /font-family:\s*'customfont'/.test(body));

describe('the serif face "customfont"', () => {
  it('is served from font files in the build, not only from local() copies', () => {
    expect(faces.length).toBeGreaterThan(0);
    for (const face of faces) {
      const files = [...face.matchAll(/url\('([^']+)'\)/g)].map((m) => m[1]);
      expect(files.length).toBe(1);
      const bytes = readFileSync(resolve(files[0]));
      expect(bytes.subarray(0, 4).toString('latin1')).toBe('wOF2');
      expect(files[0]).toMatch(/^@fontsource\/baskervville\/files\/baskervville-latin(-ext)?-400-normal\.woff2$/);
    }
  });
});
