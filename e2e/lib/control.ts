// Talks to a stand-in's "/__control/" routes over HTTP, as a test in another process would.
import type { LoggedRequest, ScriptedAnswer } from '../../stand-ins/lib/control.ts';

export class ControlClient {
  /** `baseUrl` is the stand-in's address, with or without a trailing "/". */
  constructor(private readonly baseUrl: string) {}

  private async call<T>(method: string, what: string, body?: unknown): Promise<T> {
    const answer = await fetch(`${this.baseUrl.replace(/\/+$/, '')}/__control/${what}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await answer.text();
    if (!answer.ok) throw new Error(`control ${what}: ${answer.status} ${text}`);
    return JSON.parse(text) as T;
  }

  /** Queues answers for the next requests to a path (no leading "/", no query). */
  script(path: string, ...answers: ScriptedAnswer[]): Promise<unknown> {
    return this.call('POST', 'script', { path, answers });
  }

  log(path?: string): Promise<LoggedRequest[]> {
    return this.call('GET', path ? `log?path=${encodeURIComponent(path)}` : 'log');
  }

  /** Drops the answers queued and not yet taken; the log and the stand-in's data stay. */
  unscript(): Promise<unknown> {
    return this.call('POST', 'unscript', {});
  }

  reset(): Promise<unknown> {
    return this.call('POST', 'reset', {});
  }

  /** Any further control route of the stand-in (the backend's "broadcast", "hub", "model-data", ...). */
  post<T = unknown>(what: string, body: unknown): Promise<T> {
    return this.call('POST', what, body);
  }

  get<T = unknown>(what: string): Promise<T> {
    return this.call('GET', what);
  }
}
