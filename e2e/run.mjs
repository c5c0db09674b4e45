// `npm run test:e2e`: the browser end-to-end tests (extra arguments go to Vitest, e.g. a file filter).
// They run in a private network namespace: the production build only knows the stand-ins' default
// ports, and a namespace of its own lets many runs on one machine use them without colliding.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const vitest = ['npx', 'vitest', 'run', '--config', 'e2e/vitest.config.ts', ...process.argv.slice(2)];
// root makes the namespace directly; anyone else gets one inside a user namespace of their own
const unshare = process.getuid?.() === 0 ? ['unshare', '--net'] : ['unshare', '--net', '--map-root-user'];
const inNamespace = (command) => [...unshare, 'bash', '-c', 'ip link set lo up && exec "$@"', 'e2e-netns', ...command];

let command = inNamespace(vitest);
let netns = '1';
if (spawnSync(inNamespace(['true'])[0], inNamespace(['true']).slice(1), { stdio: 'ignore' }).status !== 0) {
  // a container that forbids namespaces: the default ports are used directly, one run at a time
  console.warn('[e2e] no private network namespace here; the stand-ins take their default ports on this machine');
  command = vitest;
  netns = 'none';
}
const result = spawnSync(command[0], command.slice(1), { cwd: root, stdio: 'inherit', env: { ...process.env, TOLVANE_E2E_NETNS: netns } });
if (result.error) console.error('[e2e] the tests could not be started:', result.error.message);
process.exit(result.status ?? 1);
