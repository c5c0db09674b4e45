// The "Message Us!" form of the user menu: what the writer types reaches the backend as typed, and
// a failed send keeps it for another try.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, notification, openSignedIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

interface KeptFeedback {
  uid: string;
  title: string;
  message: string;
}

async function openMessageForm(page: Page, email: string) {
  await page.getByRole('button', { name: email }).click();
  await page.locator('.q-item', { hasText: 'Message Us!' }).click();
  const form = page.locator('.message-us-dialog');
  await form.waitFor();
  return form;
}

describe('the message form', () => {
  it('keeps the text when sending fails and delivers "&" and "+" intact', async () => {
    const { page, writer } = await openSignedIn(harness);
    await createProject(page, { name: 'Feedback Story', template: 'Fiction' });

    const title = 'Q&A + tips';
    const message = 'Export a=1&b=2 + 3 %20 #x';
    let form = await openMessageForm(page, writer.email);
    const send = form.getByRole('button', { name: 'Send' });
    await form.getByLabel('Title').fill('Q');
    await form.getByLabel('Message').fill(message);
    expect(await send.isDisabled()).toBe(true);
    await form.getByLabel('Title').fill(title);
    expect(await send.isEnabled()).toBe(true);

    await harness.backend.script('Feedback/Feedback', { status: 500, body: 'down' });
    await send.click();
    await notification(page, 'Sending feedback failed. Please try again.').waitFor();
    expect(await form.getByLabel('Title').inputValue()).toBe(title);
    expect(await form.getByLabel('Message').inputValue()).toBe(message);
    await expect.poll(() => send.isEnabled()).toBe(true);

    await send.click();
    await notification(page, 'Feedback sent!').waitFor();
    await form.waitFor({ state: 'hidden' });
    const kept = (await harness.backend.get('feedback')) as KeptFeedback[];
    expect(kept.map((f) => ({ uid: f.uid, title: f.title, message: f.message }))).toEqual([{ uid: writer.uid, title, message }]);

    // both tries went out as JSON with the writer's ID token
    const sent = await harness.backend.log('Feedback/Feedback');
    expect(sent.map((r) => [r.method, r.headers['content-type'], r.headers['accept'], JSON.parse(r.body)])).toEqual([
      ['POST', 'application/json', 'text/plain', { title, message }],
      ['POST', 'application/json', 'text/plain', { title, message }],
    ]);
    expect(sent.every((r) => typeof r.headers.authorization === 'string' && r.headers.authorization.length > 20)).toBe(true);

    form = await openMessageForm(page, writer.email);
    expect(await form.getByLabel('Title').inputValue()).toBe('');
    expect(await form.getByLabel('Message').inputValue()).toBe('');
  });
});
