// The harness itself against the real `velmora serve` page in Chromium: the offline browser,
// dialogs answered in the test where the page asks the shell, media fixtures that the browser
// decodes as what they claim to be, and waits for toasts that only a toast after the press ends.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { answerDialogs, refusal } from './dialogs.mjs';
import { journeyPage } from './journeyPage.mjs';
import { MEDIA, mediaFixtures } from './media.mjs';
import { startServices } from './processes.mjs';

let services;
let browser;
let page;

// In the page: a shell facility called the way the bridge's serve transport calls it.
async function callShell({ facility, args }) {
  const reply = await fetch(new URL(`/ipc/__shell/${facility}`, location.href), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Velmora-Ipc': localStorage.getItem('velmora-key') },
    body: JSON.stringify(args),
    credentials: 'same-origin',
  });
  return [reply.status, await reply.text()];
}

before(async () => {
  services = await startServices();
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(services.appUrl);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('the browser harness', () => {
  it('keeps the browser offline but for this machine', async () => {
    // From a page of no policy: the app's own policy would refuse these requests before they
    // reach the network, and the check is that the browser itself cannot leave the machine.
    const bare = await browser.context.newPage();
    const reasons = new Map();
    bare.on('requestfailed', (request) => reasons.set(request.url(), request.failure()?.errorText));
    const earlier = browser.blocked.length;
    const outside = ['https://example.com/', 'http://203.0.113.7/'];
    const reached = await bare.evaluate(async (urls) => {
      const attempt = (url) =>
        fetch(url, { mode: 'no-cors' }).then(
          () => 'reached',
          () => 'failed',
        );
      const results = [];
      for (const url of urls) results.push(await attempt(url));
      return results;
    }, [...outside, new URL('/', services.appUrl).href]);
    await bare.close();
    assert.deepEqual(reached, ['failed', 'failed', 'reached']);
    assert.deepEqual(browser.blocked.slice(earlier), outside);
    // Refused by the browser's dead-end proxy, not by a missing route or name on this machine.
    assert.deepEqual(
      outside.map((url) => reasons.get(url)),
      outside.map(() => 'net::ERR_PROXY_CONNECTION_FAILED'),
    );
  });

  it('answers the native dialogs in order, dismisses the rest and keeps every call', async () => {
    const dialogs = await answerDialogs(page, { downloadsDir: '/tmp/downloads' });
    dialogs.save('/tmp/out.vmpkg');
    dialogs.open(['/tmp/a.png', '/tmp/b.png']);
    dialogs.ask(true);
    dialogs.answer('dialog_open', refusal('no such folder'));
    const calls = [
      ['dialog_save', { defaultPath: 'Night Train.vmpkg', filters: [{ name: 'Velmora Package', extensions: ['vmpkg'] }] }],
      ['dialog_save', { defaultPath: 'again.vmpkg' }],
      ['dialog_open', { multiple: true }],
      ['dialog_ask', { message: '继续？' }],
      ['dialog_ask', { message: '再一次？' }],
      ['dialog_message', { message: '完成' }],
      ['downloads_dir', {}],
      ['dialog_open', { directory: true }],
    ];
    const replies = [];
    for (const [facility, args] of calls) replies.push(await page.evaluate(callShell, { facility, args }));
    assert.deepEqual(replies, [
      [200, '"/tmp/out.vmpkg"'],
      [200, 'null'],
      [200, '["/tmp/a.png","/tmp/b.png"]'],
      [200, 'true'],
      [200, 'false'],
      [200, 'null'],
      [200, '"/tmp/downloads"'],
      [400, 'no such folder'],
    ]);
    assert.deepEqual(dialogs.callsOf('dialog_save')[0], calls[0][1]);
    assert.equal(dialogs.calls.length, calls.length);
    // Commands still reach the native side.
    assert.deepEqual(await page.evaluate(callShell, { facility: 'app_version', args: {} }), [200, '"1.0.5"']);
  });

  it('makes media fixtures that the browser decodes as described', async () => {
    const files = await mediaFixtures();
    // A page of its own, served by the route: no policy of the app's stands in the way.
    const blank = await browser.context.newPage();
    await blank.route('http://fixtures.velmora.test/*', (route) => {
      const name = new URL(route.request().url()).pathname.slice(1);
      if (name === '') return route.fulfill({ body: '<!doctype html><body></body>', contentType: 'text/html' });
      return route.fulfill({ body: readFileSync(files[name]), contentType: MEDIA[name].type });
    });
    await blank.goto('http://fixtures.velmora.test/');
    const kinds = Object.fromEntries(Object.entries(MEDIA).map(([name, m]) => [name, m.type.split('/')[0]]));
    const decoded = await blank.evaluate(async (kinds) => {
      const load = (name) =>
        new Promise((resolve) => {
          const url = `http://fixtures.velmora.test/${name}`;
          if (kinds[name] !== 'image') {
            const media = document.createElement(kinds[name]);
            media.onloadedmetadata = () =>
              resolve({
                ...(media.videoWidth ? { width: media.videoWidth, height: media.videoHeight } : {}),
                seconds: Math.round(media.duration),
              });
            media.onerror = () => resolve({ error: media.error?.code });
            media.src = url;
          } else {
            const img = new Image();
            img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
            img.onerror = () => resolve({ error: 'image' });
            img.src = url;
          }
        });
      return Object.fromEntries(await Promise.all(Object.keys(kinds).map(async (n) => [n, await load(n)])));
    }, kinds);
    for (const [name, { width, height, seconds }] of Object.entries(MEDIA)) {
      const expected = Object.fromEntries(Object.entries({ width, height, seconds }).filter(([, v]) => v !== undefined));
      assert.deepEqual(decoded[name], expected, name);
    }
    await blank.close();
  });

  it('waits for a toast that came after its press: not one an earlier step left on screen, and one already gone counts', async () => {
    const blank = await browser.context.newPage();
    try {
      await blank.setContent('<!doctype html><body></body>');
      const { toastAfter } = journeyPage(() => blank);
      // In the page: a toast as the app's toaster shows one, taken away at once when `gone`.
      const tell = (text, gone = false) =>
        blank.evaluate(
          ({ text, gone }) => {
            const toast = Object.assign(document.createElement('div'), { textContent: text });
            toast.setAttribute('role', 'status');
            toast.setAttribute('data-toast-type', 'success');
            document.body.append(toast);
            if (gone) setTimeout(() => toast.remove());
          },
          { text, gone },
        );
      await tell('已保存');
      await assert.rejects(
        toastAfter(async () => {}, '已保存', { timeout: 500 }),
        /no toast reading 已保存 came after the press/,
      );
      assert.equal(await blank.getByRole('status').count(), 1, 'the earlier toast is still on screen');
      assert.equal(await toastAfter(() => tell('已保存，产生新版本 v3'), /已保存，产生新版本 v\d/), '已保存，产生新版本 v3');
      await assert.rejects(toastAfter(() => tell('已复制'), '已复制', { type: 'error', timeout: 500 }), /no error toast/);
      assert.equal(await toastAfter(() => tell('已导入', true), '已导入'), '已导入');
    } finally {
      await blank.close();
    }
  });

  // Each wait below looks for what the page never shows: its limit only says when to give up.
  for (const { wait, run } of [
    { wait: 'a locator waited for', run: (blank) => blank.locator('[data-never]').waitFor({ timeout: 500 }) },
    { wait: 'a click', run: (blank) => blank.getByRole('button', { name: '从未出现' }).click({ timeout: 500 }) },
    { wait: 'an address waited for', run: (blank) => blank.waitForURL('**/never', { timeout: 500 }) },
    { wait: 'a condition', run: (blank) => journeyPage(() => blank).until(async () => false, 'nothing', 500) },
    { wait: 'a toast after a press', run: (blank) => journeyPage(() => blank).toastAfter(async () => {}, '从未', { timeout: 500 }) },
  ]) {
    it(`says where the page was, what it showed and where its picture is when ${wait} times out`, async () => {
      const blank = await browser.context.newPage();
      try {
        await blank.setContent(
          '<!doctype html><body><h2>分镜工作台</h2><div role="dialog">有未保存的修改，确定离开？</div><div role="status">已保存</div></body>',
        );
        await blank.evaluate(() => (location.hash = '#/p/p1/shots?ep=e1'));
        const failure = await run(blank).then(
          () => assert.fail('the wait ended as if it found what it waited for'),
          (error) => error,
        );
        const told = failure.stack;
        for (const shown of ['#/p/p1/shots?ep=e1', '分镜工作台', '有未保存的修改，确定离开？', '已保存']) assert.ok(told.includes(shown), `${shown} in ${told}`);
        const picture = told.match(/screenshot: (\S+\.png)/)?.[1];
        assert.ok(picture && existsSync(picture), `a screenshot named in ${told}`);
        assert.deepEqual([...readFileSync(picture).subarray(1, 4)], [...Buffer.from('PNG')]);
      } finally {
        await blank.close();
      }
    });
  }
});

// Every port of 127.0.0.1 is one site to the browser, so the session cookie goes along with
// the requests of a page on any other local port: the media answers only the app's own page.
describe('the loopback origin', () => {
  const widthOf = (onPage, src) =>
    onPage.evaluate(
      (url) =>
        new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(image.naturalWidth);
          image.onerror = () => resolve(0);
          image.src = url;
        }),
      src,
    );

  it('shows a media file to the app page and refuses it to a page on another port', async () => {
    const file = join(await services.invoke('storage_root', {}), 'origin-probe', MEDIA.png.file);
    mkdirSync(dirname(file), { recursive: true });
    copyFileSync((await mediaFixtures()).png, file);
    const media = new URL(`/asset/${encodeURIComponent(file)}`, services.appOrigin).href;

    const other = createServer((_, res) => res.end('<!doctype html><title>another local page</title>'));
    await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
    const elsewhere = await browser.context.newPage();
    try {
      await elsewhere.goto(`http://127.0.0.1:${other.address().port}/`);
      assert.equal(await widthOf(page, media), MEDIA.png.width);
      assert.equal(await widthOf(elsewhere, media), 0);
    } finally {
      await elsewhere.close();
      other.close();
    }
  });
});
