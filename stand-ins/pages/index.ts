// The outside pages the application links to or embeds, as small honest stand-ins: a feedback
// board and a roadmap that show what they were given, a chat invitation, and four tutorial demos
// that play in their frame. Each page is plain HTML; every value it shows is escaped.
import http from 'node:http';
import { closeServer, listenLoopback, sendText } from '../lib/http.ts';

/** The board's API key: a UUID, as the real board service hands out. */
export const BOARD_KEY = '6f1c2a7e-0b4d-4c8e-9a51-3d2f7b9e4c10';
export const BOARD_PATH = '/board';
export const ROADMAP_PATH = '/roadmap';
export const CHAT_INVITE_PATH = '/chat/invite';
/** The tutorials that play a demo, second to fifth. */
export const DEMO_TUTORIALS = [2, 3, 4, 5];
export const demoPath = (tutorial: number) => `/demos/${tutorial}`;

export interface OutsidePages {
  url: string;
  boardBaseUrl: string;
  boardKey: string;
  chatInviteUrl: string;
  demoUrls: string[];
  close(): Promise<void>;
}

const escapeHtml = (text: string) =>
  text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c] ?? c);

function page(title: string, body: string, script = ''): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head>` +
    `<body style="font-family: sans-serif; margin: 24px"><h1>${escapeHtml(title)}</h1>${body}${script ? `<script>${script}</script>` : ''}</body></html>`;
}

/** The query values as received, in order: what the real service would read. */
function receivedValues(url: URL, keys: string[]): string {
  const rows = keys.map((key) => `<dt>${escapeHtml(key)}</dt><dd data-key="${escapeHtml(key)}">${escapeHtml(url.searchParams.get(key) ?? '')}</dd>`);
  return `<dl class="received">${rows.join('')}</dl>`;
}

function whoIs(url: URL): string {
  const name = url.searchParams.get('user_name') ?? '';
  const email = url.searchParams.get('user_email') ?? '';
  return `<p class="viewer">${escapeHtml(name || 'A writer')} &lt;${escapeHtml(email)}&gt;</p>`;
}

// steps on a timer, so a test can see the demo's own script run inside the frame
const DEMO_SCRIPT = `
const steps = JSON.parse(document.getElementById('steps').textContent);
const shown = document.getElementById('step');
let at = 0;
const play = () => {
  shown.textContent = 'Step ' + (at + 1) + ' of ' + steps.length + ': ' + steps[at];
  at += 1;
  if (at < steps.length) setTimeout(play, 600);
  else setTimeout(() => (shown.textContent = 'Demo finished'), 600);
};
play();`;

const DEMO_STEPS: Record<number, string[]> = {
  2: ['Select a sentence', 'Open the AI menu', 'Run a prompt'],
  3: ['Open the right panel', 'Pick a prompt', 'Insert the result'],
  4: ['Open the chat', 'Ask the agent', 'Approve its edit'],
  5: ['Open the settings', 'Add a prompt', 'Run it with Alt+1'],
};

export async function startOutsidePages(options: { port?: number } = {}): Promise<OutsidePages> {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const html = (status: number, text: string) => sendText(res, status, text, 'text/html; charset=utf-8');
    if (req.method !== 'GET') return sendText(res, 405, 'Method not allowed');
    if (url.pathname === BOARD_PATH || url.pathname === ROADMAP_PATH) {
      // the board service knows its boards by key
      if (url.searchParams.get('api_key') !== BOARD_KEY) return html(403, page('Unknown board', '<p>This board does not exist.</p>'));
      const keys = url.pathname === BOARD_PATH ? ['is_embed', 'user_id', 'user_email', 'user_name'] : ['user_id', 'user_email', 'user_name'];
      const title = url.pathname === BOARD_PATH ? 'Feedback board' : 'Development Roadmap';
      return html(200, page(title, whoIs(url) + receivedValues(url, keys)));
    }
    if (url.pathname === CHAT_INVITE_PATH) {
      return html(200, page('Join the Tolvane community', '<p>You are invited to the writers\' chat.</p>'));
    }
    const demo = /^\/demos\/(\d)$/.exec(url.pathname);
    const steps = demo ? DEMO_STEPS[Number(demo[1])] : undefined;
    if (steps) {
      const data = `<script type="application/json" id="steps">${JSON.stringify(steps).replace(/</g, '\\u003c')}</script>`;
      return html(200, page(`Tutorial demo ${demo![1]}`, `${data}<p id="step"></p>`, DEMO_SCRIPT));
    }
    sendText(res, 404, 'Not found');
  });
  const port = await listenLoopback(server, options.port ?? 0);
  const url = `http://127.0.0.1:${port}`;
  return {
    url,
    boardBaseUrl: url,
    boardKey: BOARD_KEY,
    chatInviteUrl: url + CHAT_INVITE_PATH,
    demoUrls: DEMO_TUTORIALS.map((n) => url + demoPath(n)),
    close: () => closeServer(server),
  };
}
