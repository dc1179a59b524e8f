// The account centre as a new user meets it, against the real `velmora serve` and the stand-in
// cloud in Debian's headless Chromium: usage after a generation, a credit pack bought and paid
// (the stand-in's payment notification), a pending order paid again from the list, models and a
// resolution picked, the connection tested, the language switched, the MCP server started and
// reached by the public MCP TypeScript SDK at the URL the panel shows, then stopped; and the
// same page with the cloud unreachable.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { generateTake, makeProduction } from './production.mjs';
import { freePort, holdPort } from './ports.mjs';
import { doubleClick } from './presses.mjs';

const UNREACHABLE_CLOUD = 'http://127.0.0.1:9/api';
/** The port the panel starts the MCP server on. */
const DEFAULT_MCP_PORT = 52333;

let services;
let browser;
let page;
let invoke;
let account;
let errors;

const { shot, toastAfter, until } = journeyPage(() => page, 'settings');
const tab = (name) => page.getByRole('tab', { name, exact: true }).click();
const text = (selector) => page.locator(selector).first().textContent();
const payDialog = () => page.getByRole('dialog').filter({ hasText: '微信扫码支付' });
const group = (name) => page.getByRole('group', { name, exact: true });

/** A setting as the database holds it. */
function storedSetting(key) {
  return execFileSync('sqlite3', [join(services.appDataDir, 'velmora.db'), `SELECT value FROM app_setting WHERE key = '${key}'`], {
    encoding: 'utf8',
  }).trim();
}

async function openSettings() {
  await openRoute(page, '/settings');
  await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
}

/** The newest order of the account in the given status. */
async function newestOrder(status) {
  const { items } = await invoke('orders_list');
  const order = items.find((o) => o.status === status);
  assert.ok(order, `an order in status ${status}: ${JSON.stringify(items)}`);
  return order;
}

/** Waits for the open payment dialog to show its QR code, marks the order paid at the stand-in, and waits for the outcome. */
async function payShownOrder(orderId, amount) {
  const dialog = payDialog();
  await dialog.waitFor({ timeout: UI_MS });
  assert.match(await dialog.innerText(), new RegExp(`请用微信扫一扫付款 · ${amount.replace('.', '\\.')}`));
  const qr = dialog.getByRole('img');
  await qr.waitFor({ timeout: UI_MS });
  assert.match(await qr.getAttribute('src'), /^data:image\/png;base64,/);
  await shot(`pay-${orderId}`);
  await toastAfter(() => services.cloud.payOrder(orderId), '支付成功，钻石已到账', { timeout: UI_MS });
  await dialog.waitFor({ state: 'detached', timeout: UI_MS });
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  account = await signedInAccount(invoke, services.cloud);
  const production = await makeProduction(invoke, { title: '账户中心' });
  await generateTake(invoke, production.shot.id);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: services.appOrigin });
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await invoke?.('mcp_stop').catch(() => undefined);
  await browser?.close();
  await services?.stop();
});

describe('account centre journey', () => {
  it('shows the account, its balance and the usage of the generation', async () => {
    await openSettings();
    const status = await invoke('auth_status');
    const usage = await invoke('ai_usage_summary', { days: 30 });
    assert.ok(usage.total_calls >= 1 && usage.total_credits > 0, JSON.stringify(usage));
    await page.locator('[data-usage]').waitFor({ timeout: UI_MS });
    assert.match(await page.locator('[data-settings-tab]').innerText(), new RegExp(`当前账号：${account.email.replace(/[.+]/g, '\\$&')}`));
    assert.equal(await text('[data-credits]'), `钻石余额：${status.credits}`);
    assert.equal(await text('[data-usage]'), `近 30 天用量：${usage.total_calls} 次调用 · ${usage.total_credits} 钻石`);
    // Today's bar carries what the generation spent.
    await page.waitForFunction((total) => document.querySelector('[data-usage-total]')?.textContent === String(total), usage.total_credits, {
      timeout: UI_MS,
    });
    await shot('account');
  });

  it('buys a credit pack, pays it and sees the credits arrive', async () => {
    const before = (await invoke('auth_status')).credits;
    const ordersBefore = (await invoke('orders_list')).items.length;
    await doubleClick(page, page.locator('[data-pack="2000"]'));
    await payDialog().waitFor({ timeout: UI_MS });
    const order = await newestOrder('pending');
    assert.equal(order.credits, 2000);
    assert.equal((await invoke('orders_list')).items.length, ordersBefore + 1, 'a double click places one order');
    await payShownOrder(order.order_id, '¥20.00');
    const after = (await invoke('auth_status')).credits;
    assert.ok(after > before, `credits ${before} → ${after}`);
    await page.waitForFunction((credits) => document.querySelector('[data-credits]')?.textContent?.endsWith(String(credits)), after, {
      timeout: UI_MS,
    });
    await page.locator(`[data-order="${order.order_id}"]`).filter({ hasText: '已支付' }).waitFor({ timeout: UI_MS });
  });

  it('pays a pending order again from the list', async () => {
    const pending = await invoke('order_create_credits', { credits: 1000, provider: 'wechat' });
    await page.reload();
    await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
    const row = page.locator(`[data-order="${pending.order_id}"]`);
    await row.getByRole('button', { name: /去支付 ›/ }).click();
    await payShownOrder(pending.order_id, '¥10.00');
    await row.filter({ hasText: '已支付' }).waitFor({ timeout: UI_MS });
    assert.equal((await invoke('order_get', { orderId: pending.order_id })).status, 'paid');
  });

  it('picks models and a resolution, and tests the connection', async () => {
    await tab('AI设置');
    await toastAfter(() => group('视频模型').getByRole('button', { name: /Velmora Video 极速/ }).click(), '已保存');
    await page.waitForFunction(() => document.querySelector('[title="vid-fast"]')?.getAttribute('aria-pressed') === 'true', null, {
      timeout: UI_MS,
    });
    assert.deepEqual(await group('默认分辨率').getByRole('button').allInnerTexts(), ['480p', '720p', '1080p']);
    await group('默认分辨率').getByRole('button', { name: '1080p' }).click();
    await group('图片模型').getByRole('button', { name: /Velmora Image HD/ }).click();
    await group('文案模型').getByRole('button', { name: /Velmora Writer Lite/ }).click();
    await page.waitForFunction(() => document.querySelector('[title="llm-lite"]')?.getAttribute('aria-pressed') === 'true', null, {
      timeout: UI_MS,
    });
    // Each press is its own write, answered in any order: the last one shown is not all stored.
    const picked = async () => {
      const stored = await invoke('settings_get');
      return [stored.model_video, stored.resolution, stored.model_image, stored.model_llm].join(' ');
    };
    await until(async () => (await picked()) === 'vid-fast 1080p img-hd llm-lite', 'the picks to be stored');
    // Not read back by settings_get: the shot prompt composer reads it from the database.
    assert.equal(storedSetting('video_ref_limit'), '9');

    await page.getByRole('button', { name: '连通性测试' }).click();
    await page.waitForFunction(() => ['畅通', '良好'].includes(document.querySelector('[data-rating]')?.textContent ?? ''), null, {
      timeout: UI_MS,
    });
    await shot('ai');
  });

  it('switches the language and back', async () => {
    await tab('其他设置');
    await page.getByRole('button', { name: 'English', exact: true }).click();
    await page.getByRole('tab', { name: 'More', exact: true }).waitFor({ timeout: UI_MS });
    await page.getByRole('heading', { name: 'MCP Server' }).waitFor({ timeout: UI_MS });
    await shot('other-en');
    await page.getByRole('button', { name: '中文', exact: true }).click();
    await page.getByRole('heading', { name: 'MCP 服务' }).waitFor({ timeout: UI_MS });
  });

  it('says the port may be taken when another program holds the default port, and stays stopped', async () => {
    const letGo = await holdPort(DEFAULT_MCP_PORT);
    try {
      const told = await toastAfter(() => page.getByRole('button', { name: '启动', exact: true }).click(), `端口 ${DEFAULT_MCP_PORT} 可能被占用`, {
        type: 'error',
      });
      assert.ok(told.startsWith('MCP 服务操作失败'), told);
      await page.getByRole('button', { name: '启动', exact: true }).waitFor({ timeout: UI_MS });
      assert.equal(await page.locator('[data-mcp="stopped"]').count(), 1);
      assert.equal((await invoke('mcp_status')).running, false);
    } finally {
      await letGo();
    }
  });

  it('starts the MCP server, which an outside MCP client reaches at the copied URL, then stops it', async () => {
    // The panel's start asks for a port the system hands out as free: another program (a
    // director's own Velmora, a second run) may hold the default one.
    const port = await freePort();
    await page.route('**/ipc/mcp_start', (route) =>
      route.continue({ postData: JSON.stringify({ ...JSON.parse(route.request().postData() || '{}'), port }) }),
    );
    try {
      await page.getByRole('button', { name: '启动', exact: true }).click();
      await page.locator('[data-mcp="running"]').waitFor({ timeout: UI_MS });
    } finally {
      await page.unroute('**/ipc/mcp_start');
    }
    await toastAfter(() => page.getByRole('button', { name: '复制命令' }).click(), '已复制');
    const command = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(command, await text('pre'));
    const url = command.match(/^claude mcp add --transport http velmora (http:\/\/127\.0\.0\.1:\d+)$/)?.[1];
    assert.equal(url, `http://127.0.0.1:${port}`, command);
    assert.equal(await text('[data-mcp-url]'), url);
    await shot('mcp-running');

    const client = new Client({ name: 'velmora-settings-journey', version: '1.0.0' });
    const transport = new StreamableHTTPClientTransport(new URL(url));
    await client.connect(transport);
    try {
      const { tools } = await client.listTools();
      assert.ok(
        tools.some((tool) => tool.name === 'generate_image'),
        JSON.stringify(tools.map((tool) => tool.name)),
      );
      await transport.terminateSession();
    } finally {
      await client.close();
    }

    await page.getByRole('button', { name: '停止', exact: true }).click();
    await page.locator('[data-mcp="stopped"]').waitFor({ timeout: UI_MS });
    assert.equal((await invoke('mcp_status')).running, false);
  });

  it('with the cloud unreachable, keeps every tab usable and says what failed', async () => {
    await invoke('settings_set', { key: 'server_base_url', value: UNREACHABLE_CLOUD });
    try {
      await page.reload();
      await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
      // Nobody is signed in at another address than the sign-in's own: the account tab offers a
      // sign-in there, and no balance or pack of the first service is shown as this one's.
      await page.getByText('未登录（游客模式）').waitFor({ timeout: UI_MS });
      assert.equal(await page.locator('[data-credits]').count(), 0);
      assert.equal(await page.locator('[data-pack="1000"]').count(), 0);

      await tab('AI设置');
      await toastAfter(() => page.getByRole('button', { name: '连通性测试' }).click(), '连接失败：E_NETWORK');
      assert.equal(await text('[data-rating]'), '拥堵');
      assert.equal(await group('视频模型').count(), 0);
      assert.deepEqual(await group('默认分辨率').getByRole('button').allInnerTexts(), ['480p', '720p', '1080p']);
      await shot('offline-ai');

      // Signed out on the native side: no tokens for the MCP server.
      // The native side drops its tokens whatever the unreachable cloud answers.
      await invoke('auth_logout').catch(() => undefined);
      assert.equal((await invoke('auth_status')).logged_in, false);
      await tab('其他设置');
      await toastAfter(() => page.getByRole('button', { name: '启动', exact: true }).click(), '请先登录账号: 请先登录后再开启 MCP 服务');
      assert.equal(await page.locator('[data-mcp="stopped"]').count(), 1);
    } finally {
      await invoke('settings_set', { key: 'server_base_url', value: services.cloud.apiBase });
    }
    assert.deepEqual(errors, []);
  });
});
