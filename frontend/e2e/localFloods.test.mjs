// A hostile program on the director's machine floods `velmora serve` from 127.0.0.1 while the
// director works in a signed-in page (the real processes, Debian's headless Chromium, the flood
// from a process of its own): sockets holding partial request lines, and sockets holding only
// the session cookie (which the browser hands every server on 127.0.0.1). The browser opens
// connections ahead of its requests; none of the page's 60 calls may fail.
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { UI_MS } from './journeyPage.mjs';
import { callFigures, timedCalls } from './pageCalls.mjs';
import { startAndWaitFor, startServices, stop } from './processes.mjs';
import { makeProject } from './production.mjs';

const FLOODER = fileURLToPath(new URL('./flooder.mjs', import.meta.url));
// The page's calls, six at a time as a browser makes them.
const CALLS = { count: 60, parallel: 6, boundMs: 30_000 };
// Long enough for the flood to churn past the server's fair chances and read time-outs.
const FLOOD_SETTLES_MS = 3500;

let services;
let account;

before(async () => {
  services = await startServices();
  account = await signedInAccount(services.invoke, services.cloud);
  await makeProject(services.invoke, { title: '夜行列车' });
});

after(async () => {
  await services?.stop();
});

describe('a local flood', () => {
  for (const flood of [
    { what: '64 sockets holding partial request lines', mode: 'partial', count: 64 },
    { what: '600 sockets holding only the session cookie', mode: 'cookie', count: 600 },
  ]) {
    it(`fails none of 60 calls of the signed-in page: ${flood.what}`, async (t) => {
      const browser = await launchBrowser();
      try {
        const page = await browser.context.newPage();
        await signInOnPage(page, services.appUrl, account);
        await page.getByText('夜行列车').first().waitFor({ timeout: UI_MS });
        const [session] = (await browser.context.cookies(services.appOrigin)).filter((c) => c.name.startsWith('velmora_session'));
        const { child } = await startAndWaitFor(
          process.execPath,
          [FLOODER, new URL(services.appOrigin).port, flood.mode, String(flood.count), `${session.name}=${session.value}`],
          {},
          /holding \d+/,
          'the flooder',
        );
        try {
          await new Promise((resolve) => setTimeout(resolve, FLOOD_SETTLES_MS));
          const calls = await timedCalls(page, CALLS);
          t.diagnostic(`${flood.what}: ${callFigures(calls)}`);
          assert.deepEqual(
            calls.filter((c) => c.status !== 200),
            [],
          );
          assert.equal(child.exitCode, null, 'the flood ran throughout');
        } finally {
          await stop(child);
        }
      } finally {
        await browser.close();
      }
    });
  }
});
