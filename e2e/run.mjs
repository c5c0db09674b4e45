// `npm run test:e2e`: the browser end-to-end tests (extra arguments go to Vitest, e.g. a file filter).
// They run in a private network namespace: the production build only knows the stand-ins' default
// ports, and a namespace of its own lets many runs on one machine use them without colliding.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const vitest = ['npx', 'vitest', 'run', '--config', 'e2e/vitest.config.ts', ...process.argv.slice(2)];
// root makes the namespace directly; anyone else gets one inside a user namespace of their own
const unshare = process.getuid?.() === 0 ? ['unshare', '--net'] : ['unshare', '--net', '--map-root-user'];
const result = spawnSync(unshare[0], [...unshare.slice(1), 'bash', '-c', 'ip link set lo up && exec "$@"', 'e2e-netns', ...vitest], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, TOLVANE_E2E_NETNS: '1' },
});
if (result.error) console.error('[e2e] could not start the tests in a network namespace:', result.error.message);
process.exit(result.status ?? 1);
