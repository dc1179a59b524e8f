// The sign-in foundation against a real `velmora serve` and a real velmora-devcloud, in
// Debian's headless Chromium. One screenshot per screen lands in e2e/artifacts/.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { generateTake, makeProduction } from './production.mjs';

const email = `e2e-${Date.now()}@velmora.test`;
const nickname = '  Lumière  ';
const password = 'first-pass-1';
const newPassword = 'second-pass-2';

let services;
let browser;
let page;
let invoke;
let errors;

const hash = () => new URL(page.url()).hash;
const { shot, toastAfter, until } = journeyPage(() => page, '');
const storage = (key) => page.evaluate((k) => localStorage.getItem(k), key);
const card = () => page.locator('[data-mode]');

const atRoute = (route) => until(async () => hash() === `#${route}`, `route ${route}`);

async function signIn(withPassword) {
  await card().locator('input[name=email]').fill(email);
  await card().locator('input[name=password]').fill(withPassword);
  await page.getByRole('button', { name: '登 录' }).click();
}

async function signOut() {
  await page.getByRole('button', { name: '个人中心' }).click();
  await atRoute('/settings');
  await page.getByRole('button', { name: '退出登录' }).click();
  await atRoute('/login');
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  errors = pageErrors(page);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('sign-in foundation', () => {
  it('opens at the sign-in screen and guards every other route', async () => {
    await page.goto(services.appUrl);
    await atRoute('/login');
    await card().locator('input[name=email]').waitFor();
    assert.equal(await page.locator('input[name=email]').evaluate((el) => el === document.activeElement), true);
    await shot('login');
    for (const route of ['/settings', '/p/nope', '/p/nope/unknown', '/anything']) {
      await page.goto(`${services.appOrigin}/#${route}`);
      await atRoute('/login');
    }
  });

  it('refuses bad input locally and sends nothing', async () => {
    await card().locator('input[name=email]').fill('no-at-sign');
    await card().locator('input[name=password]').fill('12345678');
    await toastAfter(() => page.getByRole('button', { name: '登 录' }).click(), '参数不完整或不合法');
    await atRoute('/login');
  });

  it('registers a new account and lands on the projects home', async () => {
    await page.getByRole('button', { name: '注册', exact: true }).click();
    assert.equal(await card().getAttribute('data-mode'), 'register');
    await card().locator('input[name=email]').fill(email);
    await card().locator('input[name=nickname]').fill(nickname);
    await card().locator('input[name=password]').fill(password);
    await shot('register');
    await toastAfter(() => page.getByRole('button', { name: '注 册' }).click(), '注册成功，礼包钻石已到账');
    await atRoute('/');
    await page.getByRole('heading', { name: '我的剧组' }).waitFor();
    assert.deepEqual(JSON.parse(await storage('vm.session')), { state: { user: { name: 'Lumière' } }, version: 1 });
    await shot('home');
  });

  it('keeps unknown routes on the home and still shows the sign-in screen when asked', async () => {
    await page.goto(`${services.appOrigin}/#/nowhere`);
    await atRoute('/');
    await page.goto(`${services.appOrigin}/#/login`);
    await card().waitFor();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(hash(), '#/login');
    await page.goto(`${services.appOrigin}/#/`);
    await atRoute('/');
  });

  it('signs out from the account centre', async () => {
    await page.getByRole('button', { name: '个人中心' }).click();
    await atRoute('/settings');
    await shot('settings');
    await page.getByRole('button', { name: '退出登录' }).click();
    await atRoute('/login');
    assert.deepEqual(JSON.parse(await storage('vm.session')), { state: { user: null }, version: 1 });
    const status = await invoke('auth_status');
    assert.equal(status.logged_in, false);
  });

  it('shows the translated failure for a wrong password', async () => {
    await toastAfter(() => signIn('wrong-pass-9'), '登录失败，请检查邮箱和密码');
    await atRoute('/login');
    await shot('login-failed');
  });

  it('signs in again, remembering only the e-mail', async () => {
    await card().locator('input[name=remember]').check();
    await toastAfter(() => signIn(password), '登录成功');
    await atRoute('/');
    assert.deepEqual(JSON.parse(await storage('vm.login')), { email });
    assert.equal((await invoke('auth_status')).logged_in, true);
  });

  it('resets a forgotten password with the mailed code', async () => {
    await signOut();
    assert.equal(await card().locator('input[name=email]').inputValue(), email, 'the remembered e-mail');
    assert.equal(await card().locator('input[name=remember]').isChecked(), true);
    await page.getByRole('button', { name: '忘记密码?' }).click();
    await toastAfter(() => page.getByRole('button', { name: '发送验证码' }).click(), '验证码已发送到邮箱，请查收');
    const code = await services.cloud.mailedCode(email);
    await card().locator('input[name=code]').pressSequentially(`a${code}x9`);
    assert.equal(await card().locator('input[name=code]').inputValue(), code, 'digits only, at most six');
    await card().locator('input[name=newPassword]').fill(newPassword);
    await shot('forgot');
    await toastAfter(() => page.getByRole('button', { name: '重置密码' }).click(), '密码已重置，请用新密码登录');
    assert.equal(await card().getAttribute('data-mode'), 'login');
    assert.equal(await card().locator('input[name=password]').inputValue(), '');
    await signIn(newPassword);
    await atRoute('/');
  });

  it('keeps the chosen language across a reload', async () => {
    await page.getByRole('button', { name: '个人中心' }).click();
    await atRoute('/settings');
    await page.getByRole('tab', { name: '其他设置' }).click();
    await page.getByRole('button', { name: 'English', exact: true }).click();
    await page.getByRole('tab', { name: 'More' }).waitFor();
    assert.equal(await storage('vm.lang'), 'en-US');
    await page.reload();
    await page.getByRole('button', { name: 'Sign Out' }).waitFor();
    await page.getByText('Back to projects').waitFor();
    await shot('settings-en');
  });

  it('tells the user when a generation task ends while a project is open', async () => {
    // A video costs more than a new account's credits.
    await services.cloud.setCredits(email, 10_000);
    const { project, shot: created } = await makeProduction(invoke, { title: 'E2E Night Train' });
    await page.goto(`${services.appOrigin}/#/p/${project.id}`);
    await page.getByText('E2E Night Train').first().waitFor();
    await shot('project');
    let take;
    await toastAfter(async () => (take = await generateTake(invoke, created.id)), 'Generation done ✓', { timeout: UI_MS });
    assert.ok(take.file_path, 'the take is stored');
    await shot('task-toast');
  });

  it('threw no uncaught error in the page on the way', () => {
    assert.deepEqual(errors.map(String), []);
  });
});
