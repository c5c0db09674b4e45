import { join } from "node:path";
import { ShellSession, makeHome, startShell, sleep } from "./lib/shell-session.mjs";
import { answerGtkDialog, createProject, screenshot, startDefaultStandIns, untilPresent } from "./lib/face-world.mjs";
const t0 = Date.now();
const orig = ShellSession.prototype.command;
ShellSession.prototype.command = async function (method, path, body) {
  const s = Date.now();
  const timer = setInterval(() => console.log(`  ... ${method} ${path} pending ${Date.now() - s} ms`), 10000);
  try { return await orig.call(this, method, path, body); }
  finally { clearInterval(timer); const d = Date.now() - s; if (d > 2000) console.log(`  slow ${method} ${path} ${d} ms`); }
};
const log = (m) => console.log(`${((Date.now() - t0) / 1000).toFixed(1)}s ${m}`);
const standIns = await startDefaultStandIns();
log('stand-ins');
const home = makeHome();
const shell = await startShell({ home });
log('shell ' + shell.shellPid);
await untilPresent(shell, "//*[contains(normalize-space(.), 'Logged in as guest')]", "Continue as guest");
log('guest');
await createProject(shell, "Downloads");
log('created');
await answerGtkDialog("Save File", join(home, "downloads.tolva"));
log('saved');
await sleep(5000);
log('shot ' + await screenshot(shell, 'still'));
await sleep(3000);
log('shot ' + await screenshot(shell, 'still2'));
await shell.close();
await standIns.stop();
process.exit(0);
