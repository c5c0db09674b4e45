// The drag region moves and maximises the real window. A window manager (openbox) carries out the
// moves and maximising, as it does on a desktop.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, describe, it } from 'node:test';

import { sleep, startShell, waitFor } from './lib/shell-session.mjs';

const xdotool = (...args) => execFileSync('xdotool', args.map(String)).toString().trim();

function geometry(id) {
  const fields = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', id)
      .split('\n')
      .map((line) => line.split('=')),
  );
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
}

describe('the drag region', () => {
  let wm;
  let shell;
  let id;
  before(async () => {
    wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
    await sleep(800);
    shell = await startShell();
    // a title bar of the page's own, above everything else, with a button inside it
    await shell.execute(`
      const bar = document.createElement('div');
      bar.setAttribute('data-tolvane-drag-region', '');
      bar.style = 'position:fixed;top:0;left:0;width:400px;height:40px;z-index:2147483647;background:#345';
      const button = document.createElement('button');
      button.textContent = 'menu';
      button.style = 'position:absolute;left:300px;top:5px;width:80px;height:30px';
      bar.appendChild(button);
      document.body.appendChild(bar);
      return true;`);
    id = await waitFor('the window', () => xdotool('search', '--onlyvisible', '--name', '^Tolvane$').split('\n')[0]);
  });
  after(async () => {
    await shell?.close();
    wm?.kill('SIGTERM');
  });

  async function pressMoveRelease(x, y, dx, dy) {
    xdotool('mousemove', '--window', id, x, y);
    await sleep(150);
    xdotool('mousedown', 1);
    // the page's drag request crosses the bridge before the window can follow; give it time on a busy machine
    await sleep(800);
    for (let step = 0; step < 4; step++) {
      xdotool('mousemove_relative', '--', dx / 4, dy / 4);
      await sleep(200);
    }
    await sleep(300);
    xdotool('mouseup', 1);
    await sleep(800);
  }

  it('moves the window with a press on the bar itself, not on a button inside it', async () => {
    const start = geometry(id);
    await pressMoveRelease(40, 20, 120, 80);
    const moved = geometry(id);
    assert.deepEqual({ dx: moved.x - start.x, dy: moved.y - start.y }, { dx: 120, dy: 80 });

    await pressMoveRelease(340, 20, 120, 80);
    assert.deepEqual(geometry(id), moved);
  });

  it('maximises on a double click and restores on the next', async () => {
    const start = geometry(id);
    const doubleClick = async () => {
      xdotool('mousemove', '--window', id, 40, 20);
      await sleep(150);
      xdotool('click', '--repeat', 2, '--delay', 80, 1);
    };
    await doubleClick();
    const big = await waitFor('the window to maximise', () => {
      const g = geometry(id);
      return g.width > start.width && g.height > start.height ? g : null;
    });
    assert.equal(big.width, Number(xdotool('getdisplaygeometry').split(' ')[0]));
    await sleep(500);
    await doubleClick();
    const back = await waitFor('the window to restore', () => {
      const g = geometry(id);
      return g.width === start.width && g.height === start.height ? g : null;
    });
    assert.equal(back.width, 1024);
  });
});
