// Shared by the benchmarks that drive the shell through WebKitWebDriver.
import { rmSync } from "node:fs";

/** Ends the session, then removes the home it ran in; the web process may still be leaving its caches there. */
export async function closeShellAndHome(shell, home) {
  await shell.close();
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch {
    console.log(`  (${home} is left behind)`);
  }
}
