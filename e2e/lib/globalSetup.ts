// Runs once before the browser tests: builds the bundle (TOLVANE_E2E_SKIP_BUILD=1 reuses an existing one).
import fs from 'node:fs';
import path from 'node:path';
import { buildBundle, bundleDir } from './bundle.ts';

export default function setup(): void {
  if (process.env.TOLVANE_E2E_SKIP_BUILD === '1' && fs.existsSync(path.join(bundleDir, 'index.html'))) return;
  buildBundle();
}
