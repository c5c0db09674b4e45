// Google sign-in in the real shell: the writer clicks the button, the system browser signs in at
// the OAuth stand-in and is sent back to the shell's loopback listener, and the page ends up
// signed in at the Auth emulator. The system browser is whatever the desktop's default handler
// for http links is: here a script that follows redirects with curl, set as the default in the
// test home's mimeapps.list.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { makeHome, startShell, waitFor } from "./lib/shell-session.mjs";
import { clickButton, startDefaultStandIns } from "./lib/face-world.mjs";

const ACCOUNT = "google.writer@example.com";

// The default browser of the test home: notes the address it was asked to open, then follows the
// redirects to the end and notes where it ended.
function installBrowser(home) {
  const script = join(home, "browser.sh");
  writeFileSync(
    script,
    `#!/bin/sh
printf '%s\\n' "$1" >> '${home}/opened.log'
if [ -e '${home}/forge-state' ]; then
  # someone else's redirect: the provider's answer with another state
  back=$(curl -sS -o /dev/null -w '%{redirect_url}' "$1" | sed 's/state=[^&]*/state=forged/')
  curl -sS -o '${home}/last-page.html' -w '%{url_effective}' "$back" > '${home}/last-url.txt' 2>> '${home}/browser.err'
else
  curl -sS -L --max-redirs 3 -o '${home}/last-page.html' -w '%{url_effective}' "$1" > '${home}/last-url.txt' 2>> '${home}/browser.err'
fi
`,
  );
  chmodSync(script, 0o755);
  const apps = join(home, ".local/share/applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    join(apps, "test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(
    join(home, ".config/mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\nx-scheme-handler/https=test-browser.desktop\n",
  );
  return {
    opened: () => (existsSync(join(home, "opened.log")) ? readFileSync(join(home, "opened.log"), "utf8").split("\n").filter(Boolean) : []),
    lastUrl: () => (existsSync(join(home, "last-url.txt")) ? readFileSync(join(home, "last-url.txt"), "utf8") : ""),
    forgeState: (on) => (on ? writeFileSync(join(home, "forge-state"), "") : rmSync(join(home, "forge-state"), { force: true })),
    lastPage: () => (existsSync(join(home, "last-page.html")) ? readFileSync(join(home, "last-page.html"), "utf8") : ""),
  };
}

describe("Google sign-in in the desktop shell", () => {
  let standIns;
  let shell;
  let browser;
  before(async () => {
    standIns = await startDefaultStandIns();
    const home = makeHome();
    browser = installBrowser(home);
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
    await standIns?.stop();
  });

  it("refuses a redirect that carries another state and leaves the sign-in dialog as it was", async () => {
    browser.forgeState(true);
    await clickButton(shell, "Sign In with Google");
    await waitFor(
      '"Sign in failed."',
      () =>
        shell.execute(
          "return [...document.querySelectorAll('#q-notify .q-notification')].some((n) => n.innerText.includes('Sign in failed.'));",
        ),
      { timeout: 60000 },
    );
    assert.match(browser.lastPage(), /did not succeed/);
    assert.equal(await shell.execute("return document.body.innerText.includes('Sign In with Google');"), true);
    const reports = (await standIns.backendLog()).filter((entry) => entry.path === "User/OnLogin");
    assert.equal(reports.length, 0);
    browser.forgeState(false);
  });

  it("signs the writer in through the system browser and a loopback redirect that answers once", async () => {
    await clickButton(shell, "Sign In with Google");
    await waitFor(
      `"Logged in as ${ACCOUNT}"`,
      () =>
        shell.execute(
          "return [...document.querySelectorAll('#q-notify .q-notification')].some((n) => n.innerText.includes(arguments[0]));",
          [`Logged in as ${ACCOUNT}`],
        ),
      { timeout: 60000 },
    );
    // the sign-in dialog made way for the project selection (for a new writer, its creator)
    await waitFor("the project selection", () =>
      shell.execute("return [...document.querySelectorAll('.q-dialog')].some((d) => d.innerText.includes('New Project'));"),
    );
    // it fades out, so it may still be on its way
    await waitFor("the sign-in dialog to close", async () =>
      !(await shell.execute("return document.body.innerText.includes('Sign In with Google');")),
    );

    const opened = browser.opened().at(-1);
    const authorisation = new URL(opened);
    assert.equal(authorisation.origin + authorisation.pathname, "http://127.0.0.1:5080/o/oauth2/v2/auth");
    assert.equal(authorisation.searchParams.get("code_challenge_method"), "S256");
    assert.match(authorisation.searchParams.get("redirect_uri"), /^http:\/\/127\.0\.0\.1:\d+\/$/);
    // the browser ended at the loopback listener, which told the writer to go back
    const redirect = browser.lastUrl();
    assert.equal(new URL(redirect).searchParams.get("state"), authorisation.searchParams.get("state"));
    assert.match(browser.lastPage(), /You are signed in/);

    const reports = (await standIns.backendLog()).filter((entry) => entry.path === "User/OnLogin");
    assert.equal(reports.length, 1);

    // the same redirect a second time finds the listener closed
    await assert.rejects(fetch(redirect, { signal: AbortSignal.timeout(5000) }));
  });
});
