import { describe, expect, it } from 'vitest';
import { roleOf } from './processes.mjs';

const args = (...words: string[]) => words.join('\0') + '\0';

describe('the part a process plays in its program', () => {
  it.each([
    ['the shell', args('/work/build/shell/tolvane'), 'ui'],
    ['the bare web view', args('build/bench-webview-floor/bare', 'http://127.0.0.1:4000/'), 'ui'],
    ['a web process', args('/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess', '7', '41'), 'web'],
    ['a network process', args('/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitNetworkProcess', '8', '43'), 'network'],
    // Chromium's own processes have their words joined by spaces into one string
    ['the browser', '/usr/lib/chromium/chromium --no-sandbox --app=http://127.0.0.1:1/index.html --user-data-dir=/tmp/p', 'ui'],
    ['a renderer', '/usr/lib/chromium/chromium --type=renderer --crashpad-handler-pid=0 --lang=en-US', 'web'],
    ['the GPU process', '/usr/lib/chromium/chromium --type=gpu-process --no-sandbox', 'gpu'],
    ['a zygote', '/usr/lib/chromium/chromium --type=zygote --no-zygote-sandbox', 'zygote'],
    ['the network service', '/usr/lib/chromium/chromium --type=utility --utility-sub-type=network.mojom.NetworkService', 'network'],
    ['the storage service', '/usr/lib/chromium/chromium --type=utility --utility-sub-type=storage.mojom.StorageService', 'other'],
    ['the launcher script', args('/bin/sh', '/usr/bin/chromium', '--app=http://127.0.0.1:1/'), 'other'],
  ])('%s', (_, cmdline, role) => {
    expect(roleOf(cmdline)).toBe(role);
  });
});
