// A hostile program on the director's machine floods `velmora serve` from 127.0.0.1 while the
// director works in a signed-in page (the real processes, Debian's headless Chromium, the flood
// from a process of its own): sockets holding partial request lines, and sockets holding only
// the session cookie (which the browser hands every server on 127.0.0.1). The browser opens
// connections ahead of its requests; every one of the page's 60 calls is answered. How long they
// take, and how many connections were dropped on the way, bench/page-calls.mjs measures.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { showsText, UI_MS } from './journeyPage.mjs';
import { callFigures, timedCalls } from './pageCalls.mjs';
import { FLOODS, startFlood } from './localFlood.mjs';
import { startServices } from './processes.mjs';
import { makeProject } from './production.mjs';

// The page's calls, six at a time as a browser makes them. At the ceiling a connection that no
// key has proven yet may be dropped (on a starved machine, before its request was read): such a
// call is made again. None may be refused, left unanswered, or dropped every time.
const CALLS = { count: 60, parallel: 6, boundMs: UI_MS, tries: 3 };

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
  for (const flood of FLOODS) {
    it(`answers every one of 60 calls of the signed-in page: ${flood.what}`, async (t) => {
      const browser = await launchBrowser();
      try {
        const page = await browser.context.newPage();
        await signInOnPage(page, services.appUrl, account);
        await showsText(page, '夜行列车');
        const { child, stop } = await startFlood(page, services.appOrigin, flood);
        try {
          const calls = await timedCalls(page, CALLS);
          t.diagnostic(`${flood.what}: ${callFigures(calls)}, ${calls.filter((c) => c.tries > 1).length} made again`);
          assert.deepEqual(
            calls.filter((c) => c.status !== 200),
            [],
          );
          assert.equal(child.exitCode, null, 'the flood ran throughout');
        } finally {
          await stop();
        }
      } finally {
        await browser.close();
      }
    });
  }
});
