// Assets as a new user makes them, against the real `velmora serve` and the stand-in cloud in
// Debian's headless Chromium: a character through the wizard (AI description, an image cropped
// and cut out in the editor), a scene with an image that its card shows at once, an AI image set
// for a prop, an edit into a new version, a refused deletion of an asset a shot uses, a cloned
// voice, the speed slider dragged, an image set with an avatar made inside the character's
// editor, a refused age, a voice given to the character, and the workbench's counts. Everything
// the screens show is read back through the commands.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, policyRefusals } from './browser.mjs';
import { journeyPage, openRoute, shows, UI_MS } from './journeyPage.mjs';
import { answerDialogs } from './dialogs.mjs';
import { assertControlsUsable } from './layout.mjs';
import { mediaFixtures } from './media.mjs';
import { startServices } from './processes.mjs';
import { text } from './texts.mjs';
import { makeAsset, makeProduction } from './production.mjs';
import { doubleClick } from './presses.mjs';

let services;
let browser;
let page;
let dialogs;
let invoke;
let production;
let prop;
let media;
let refused;

const { shot, toastAfter, dialog, until } = journeyPage(() => page, 'assets');
const closeName = await text('common.close');
const count = (key) => page.locator(`[data-count=${key}] > div`).first().innerText();
const goto = (path) => openRoute(page, `/p/${production.project.id}${path}`);

/** The size and colour type of a PNG read from its header. */
async function pngInfo(url) {
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const view = new DataView(bytes.buffer);
  assert.deepEqual([...bytes.slice(1, 4)], [0x50, 0x4e, 0x47], `${url} is a PNG`);
  return { width: view.getUint32(16), height: view.getUint32(20), colorType: bytes[25] };
}

/** Double-clicks a paid button: the stand-in must receive exactly one more job. */
async function doubleClickStartsOneJob(button) {
  const before = (await services.cloud.jobs()).length;
  await doubleClick(page, button);
  await page.waitForFunction(() => document.querySelector('[data-candidate], [data-set-tile]') !== null, null, { timeout: UI_MS });
  assert.equal((await services.cloud.jobs()).length, before + 1, 'one job for a double click');
}

/** The text of a key in a language, with its {{placeholders}} filled. */
const say = async (key, lang, values = {}) =>
  Object.entries(values).reduce((said, [name, value]) => said.replaceAll(`{{${name}}}`, value), await text(key, lang));

/** Whether the `src` of the image `img` shows the stored `path` (a media path or an address). */
const showsPath = async (img, path) => decodeURIComponent((await img.getAttribute('src', { timeout: UI_MS })) ?? '').endsWith(path);

/** Every image shown in the elements matched by `selector` has loaded (none refused by the page's isolation). */
const imagesLoaded = (selector) =>
  page.evaluate((s) => [...document.querySelectorAll(s)].every((img) => img.complete && img.naturalWidth > 0), selector);

/** In the open image editor: the fixture PNG loaded, cropped to `ratio` and cut out. Resolves with the editor. */
async function cropAndCutOut(ratio) {
  const editor = dialog('图片编辑');
  dialogs.open(media.png);
  await editor.locator('[data-drop-zone]').click();
  await editor.locator('[data-crop-area] img').waitFor({ timeout: UI_MS });
  await editor.getByRole('button', { name: ratio, exact: true }).click();
  // A first run on a busy machine can pass the editor's time limit while the model loads; the
  // user is told to try again, and the next try waits for the same run.
  const started = Date.now();
  for (;;) {
    const outcome = await toastAfter(() => editor.getByRole('button', { name: 'AI 抠图' }).click(), /抠图完成|抠图失败/, { timeout: UI_MS });
    if (outcome.includes('抠图完成')) return editor;
    assert.ok(Date.now() - started < 3 * UI_MS, 'the cutout works within a few tries');
  }
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  media = await mediaFixtures();
  const account = await signedInAccount(invoke, services.cloud);
  production = await makeProduction(invoke, { title: '夜行列车' });
  prop = await makeAsset(invoke, production.project.id, { kind: 'prop', name: '怀表', desc_prompt: '一块黄铜怀表' });
  await invoke('shot_set_assets', { shotId: production.shot.id, picks: [{ asset_id: prop.id }] });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  refused = policyRefusals(page);
  dialogs = await answerDialogs(page);
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('assets journey', () => {
  it('creates a character with the wizard: AI description, an image cropped and cut out in the editor', async () => {
    await goto('');
    await shows(page, page.getByRole('heading', { name: '夜行列车' }));
    assert.equal(await count('character'), '0');
    await page.getByRole('button', { name: /创建角色/ }).click();
    const wizard = dialog('创建角色');
    await wizard.getByPlaceholder('角色名称').fill('阿岚');
    await wizard.locator('input[name=age]').fill('250');
    await toastAfter(() => wizard.getByRole('button', { name: '下一步' }).click(), '年龄需为 0–200 的整数');
    await wizard.locator('input[name=age]').fill('24');
    await wizard.getByRole('button', { name: '女', exact: true }).click();
    await wizard.getByRole('button', { name: '下一步' }).click();

    const desc = wizard.locator('textarea[name=desc]');
    await desc.fill('短发女孩');
    await wizard.getByRole('button', { name: /AI 优化/ }).click();
    await page.waitForFunction(() => {
      const text = document.querySelector('textarea[name=desc]')?.value ?? '';
      return text !== '' && text !== '短发女孩';
    }, null, { timeout: UI_MS });
    await wizard.getByRole('button', { name: '下一步' }).click();
    await wizard.getByRole('button', { name: '下一步' }).click();

    await wizard.locator('[data-add-image]').click();
    const editor = await cropAndCutOut('16:9');
    await shot('image-editor');
    await editor.getByRole('button', { name: '应用并上传' }).click();
    await wizard.locator('[data-prepared-image]').first().waitFor({ timeout: UI_MS });
    assert.equal(await editor.count(), 0, 'the editor closes once its image is taken');

    await wizard.getByRole('button', { name: '创建', exact: true }).click();
    await wizard.getByText('「阿岚」已创建').waitFor({ timeout: UI_MS });
    await wizard.getByRole('button', { name: '完成' }).click();
    await page.waitForFunction(() => document.querySelector('[data-count=character] > div')?.textContent === '1', null, {
      timeout: UI_MS,
    });

    const [character] = await invoke('asset_list', { projectId: production.project.id, kind: 'character' });
    assert.equal(character.name, '阿岚');
    assert.deepEqual(JSON.parse(character.extra), { age: 24, gender: '女' });
    assert.notEqual(character.desc_prompt, '短发女孩');
    const refs = JSON.parse(character.ref_images);
    assert.equal(refs.length, 1);
    assert.equal(refs[0].primary, true);
    // The fixture is 320 × 180: a 16:9 crop of it, cut out, is a PNG with an alpha channel.
    const image = await pngInfo(refs[0].path);
    assert.equal(image.colorType, 6, 'RGBA');
    assert.ok(Math.abs(image.width / image.height - 16 / 9) < 0.02, `16:9, got ${image.width} × ${image.height}`);
  });

  it('shows a scene made in the wizard with its image at once', async () => {
    await goto('/assets');
    await page.getByRole('tab', { name: '场景' }).click();
    await page.getByRole('button', { name: '+ 新建素材' }).click();
    const wizard = dialog('创建场景');
    await wizard.getByPlaceholder('场景名称').fill('站台');
    for (let i = 0; i < 2; i++) await wizard.getByRole('button', { name: '下一步' }).click();
    await wizard.locator('[data-add-image]').click();
    const editor = dialog('图片编辑');
    dialogs.open(media.png);
    await editor.locator('[data-drop-zone]').click();
    await editor.locator('[data-crop-area] img').waitFor({ timeout: UI_MS });
    await editor.getByRole('button', { name: '应用并上传' }).click();
    await wizard.locator('[data-prepared-image]').first().waitFor({ timeout: UI_MS });
    await wizard.getByRole('button', { name: '创建', exact: true }).click();
    await wizard.getByRole('button', { name: '完成' }).click({ timeout: UI_MS });
    const [scene] = await invoke('asset_list', { projectId: production.project.id, kind: 'scene' });
    const card = page.locator(`[data-asset-card="${scene.id}"]`);
    // No tab switch, no reload: the card is the asset after its image landed.
    await card.getByText('v2', { exact: true }).waitFor({ timeout: UI_MS });
    await card.locator('img').waitFor({ timeout: UI_MS });
    assert.equal(await card.getByText('上传参考图').count(), 0);
  });

  it('generates an image set for a prop, edits it into a new version, and cannot delete it while a shot uses it', async () => {
    await goto('/assets');
    await page.getByRole('tab', { name: '道具' }).click();
    await page.locator(`[data-asset-card="${prop.id}"]`).click();
    const editor = dialog('怀表');
    await editor.getByRole('button', { name: 'AI 生成素材' }).click();
    const gen = dialog('AI 生成素材');
    await doubleClickStartsOneJob(gen.getByRole('button', { name: '开始生成' }));
    await gen.locator('[data-candidate] button').first().click({ timeout: UI_MS });
    await gen.getByRole('button', { name: '下一步' }).click();
    await page.waitForFunction(() => document.querySelectorAll('[data-set-tile] img').length === 3, null, { timeout: UI_MS });
    await page.waitForFunction(() => [...document.querySelectorAll('[data-set-tile] img')].every((img) => img.complete), null, {
      timeout: UI_MS,
    });
    assert.ok(await imagesLoaded('[data-set-tile] img'), "the service's images load in the isolated page");
    await shot('generation-set');
    await toastAfter(() => doubleClick(page, gen.getByRole('button', { name: '确认加入素材' })), '素材图已生成并加入');
    const added = JSON.parse((await invoke('asset_get', { id: prop.id })).ref_images);
    await editor.locator('[data-ref-count]').filter({ hasText: `${added.length}/9` }).waitFor({ timeout: UI_MS });

    const desc = editor.locator('textarea[name=desc]');
    await desc.fill('一块刻着名字的黄铜怀表');
    await toastAfter(() => editor.getByRole('button', { name: '保存' }).click(), /已保存，产生新版本 v\d+/);
    const saved = await invoke('asset_get', { id: prop.id });
    assert.equal(saved.desc_prompt, '一块刻着名字的黄铜怀表');
    // The stand-in may serve equal images under one URL: each path is one reference, one of them primary.
    const refs = JSON.parse(saved.ref_images);
    assert.ok(refs.length >= 1 && refs.length <= 3);
    assert.equal(new Set(refs.map((entry) => entry.path)).size, refs.length, 'no path twice');
    assert.equal(refs.filter((entry) => entry.primary === true).length, 1, 'one primary');
    assert.ok(saved.versions.length >= refs.length + 2, 'each image, the primary mark and the edit made a version');

    await page.locator(`[data-asset-card="${prop.id}"]`).click();
    await toastAfter(() => dialog('怀表').getByText('删除', { exact: true }).click(), '该素材被 1 个分镜引用，无法删除');
    assert.equal((await invoke('asset_list', { projectId: production.project.id, kind: 'prop' })).length, 1);
    await dialog('怀表').getByRole('button', { name: '取消' }).click();
  });

  it('clones a voice, gives the character an avatar set and a voice, and shows the counts on the workbench', async () => {
    await page.getByRole('tab', { name: '音色' }).click();
    // The speed follows the mouse across the whole track.
    const card = page.locator('[data-voice-card]').filter({ has: page.locator('input[type=range]:not([disabled])') }).first();
    const track = card.locator('input[type=range]');
    const box = await track.boundingBox({ timeout: UI_MS });
    assert.ok(box.width >= 64, `the speed slider is ${box.width} px wide`);
    await page.mouse.move(box.x + box.width * 0.1, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.95, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    assert.ok(Number(await track.inputValue()) >= 1.4, `dragged to ${await track.inputValue()}`);

    await page.getByPlaceholder('音色名称').fill('旁白');
    dialogs.open(media.mp3);
    await page.getByRole('button', { name: '上传音频复刻' }).click();
    await toastAfter(() => page.getByRole('dialog').getByRole('button', { name: '确认' }).click(), '复刻已提交，训练中…');

    await page.getByRole('tab', { name: '角色' }).click();
    await page.locator('[data-asset-card]').first().click({ timeout: UI_MS });
    const editor = dialog('阿岚');
    await editor.getByRole('button', { name: 'AI 生成素材' }).click();
    const gen = dialog('AI 生成素材');
    await gen.getByRole('button', { name: '开始生成' }).click();
    await gen.locator('[data-candidate] button').first().click({ timeout: UI_MS });
    await gen.getByRole('button', { name: '下一步' }).click();
    await page.waitForFunction(() => document.querySelectorAll('[data-set-tile] img').length === 2, null, { timeout: UI_MS });
    // An agent stores an avatar while the set is made: confirming the set asks rather than
    // overwriting it, and the director's answer is what is stored.
    const [{ id: characterId }] = await invoke('asset_list', { projectId: production.project.id, kind: 'character' });
    const storedAvatar = async () => JSON.parse((await invoke('asset_get', { id: characterId })).extra).avatar;
    // The agent takes the character's first reference, an image at the service's media address:
    // the views show the avatar as stored meanwhile, so it is one the page's policy lets in.
    const agents = JSON.parse((await invoke('asset_get', { id: characterId })).ref_images)[0].path;
    await invoke('asset_update', { id: characterId, patch: { extra: { avatar: agents } } });
    await gen.getByRole('button', { name: '确认加入素材' }).click();
    const asked = page.getByRole('dialog').filter({ hasText: '「角色头像」已被另一个窗口或助手保存为另一段文字' });
    await asked.waitFor({ timeout: UI_MS });
    assert.equal(await storedAvatar(), agents, 'nothing was stored before the answer');
    await toastAfter(() => asked.getByRole('button', { name: '保留我的' }).click(), '素材图已生成并加入');
    await until(async () => ![undefined, agents].includes(await storedAvatar()), 'the avatar the set made to be stored');
    const avatar = await storedAvatar();
    await editor.locator('[data-avatar-block] img').first().waitFor({ timeout: UI_MS });

    // An age out of range is refused and changes nothing.
    const age = editor.locator('input[name=age]');
    await age.fill('250');
    await editor.getByRole('alert').filter({ hasText: '年龄需为 0–200 的整数' }).waitFor({ timeout: UI_MS });
    assert.equal(await editor.getByRole('button', { name: '保存' }).isDisabled(), true);
    await age.fill('24');

    const voice = editor.locator('[data-voice-row]:not([data-voice-row=""])').last();
    await voice.waitFor({ timeout: UI_MS });
    const voiceId = await voice.getAttribute('data-voice-row');
    await voice.locator('button[aria-pressed]').click();
    await toastAfter(() => editor.getByRole('button', { name: '保存' }).click(), /已保存/);
    const [character] = await invoke('asset_list', { projectId: production.project.id, kind: 'character' });
    const extra = JSON.parse(character.extra);
    assert.equal(extra.voice_id, voiceId);
    assert.equal(typeof extra.voice_name, 'string');
    assert.equal(extra.avatar, avatar, 'the save kept the avatar the set made');
    assert.equal(extra.age, 24);

    await goto('');
    await page.waitForFunction(() => document.querySelector('[data-count=prop] > div')?.textContent === '1', null, { timeout: UI_MS });
    assert.deepEqual(
      [await count('character'), await count('scene'), await count('prop'), await count('episodes'), await count('shots')],
      ['1', '1', '1', '1', '1'],
    );
    await shot('workbench');
  });

  // Details a package or an agent stored in forms the editor does not write, each changed in the
  // editor (one with its description too) and stored as typed: the save names each base in the
  // form it was read in, so the store finds nothing moved and refuses nothing.
  it('changes ages, a gender, a voice and an avatar stored in other forms, and stores them as typed', async () => {
    const age = (editor) => editor.locator('input[name=age]');
    const typeAge = async (editor) => age(editor).fill('31');
    const forms = [
      { name: '年龄带单位', extra: { age: '29岁' }, shown: '29', change: typeAge, stored: { age: 31 } },
      { name: '年龄是文字', extra: { age: '29' }, shown: '29', change: typeAge, stored: { age: 31 } },
      {
        name: '年龄是词语',
        extra: { age: '年轻' },
        shown: '',
        change: async (editor) => {
          await typeAge(editor);
          await editor.locator('textarea[name=desc]').fill('一位年轻的列车员');
        },
        stored: { age: 31 },
        desc: '一位年轻的列车员',
      },
      { name: '年龄有小数', extra: { age: 29.5 }, shown: '29', change: typeAge, stored: { age: 31 } },
      {
        name: '性别是数字',
        extra: { gender: 1 },
        change: (editor) => editor.getByRole('button', { name: '女', exact: true }).click(),
        stored: { gender: '女' },
      },
      {
        name: '音色是数字',
        extra: { voice_id: 7, voice_name: 7 },
        change: async (editor) => {
          const voice = editor.locator('[data-voice-row]:not([data-voice-row=""])').last();
          await voice.waitFor({ timeout: UI_MS });
          const voiceId = await voice.getAttribute('data-voice-row');
          await voice.locator('button[aria-pressed]').click();
          return { voice_id: voiceId };
        },
      },
      {
        name: '头像是数字',
        extra: { avatar: 5 },
        change: async (editor) => {
          dialogs.open(media.png);
          await editor.getByRole('button', { name: '上传头像' }).click();
          await editor.locator('[data-avatar-block] img').first().waitFor({ timeout: UI_MS });
        },
        // The uploaded copy's address, as text.
        read: (extra) => ({ avatar: typeof extra.avatar }),
        stored: { avatar: 'string' },
      },
    ];
    const made = [];
    for (const form of forms) {
      const character = await makeAsset(invoke, production.project.id, { name: form.name });
      // Stored as an agent's command stores it: the members merged into the extra.
      await invoke('asset_update', { id: character.id, patch: { extra: form.extra } });
      made.push(character);
    }
    // A fresh page reads them as stored.
    await page.reload();
    await goto('/assets');
    const outcomes = [];
    for (const [i, form] of forms.entries()) {
      await page.locator(`[data-asset-card="${made[i].id}"]`).click({ timeout: UI_MS });
      const editor = dialog(form.name);
      const shown = form.shown === undefined ? undefined : await age(editor).inputValue();
      const typed = (await form.change(editor)) ?? form.stored;
      const told = await toastAfter(() => editor.getByRole('button', { name: '保存' }).click(), /已保存|未覆盖/);
      const stored = await invoke('asset_get', { id: made[i].id });
      const extra = JSON.parse(stored.extra);
      outcomes.push({
        form: form.name,
        shown,
        told: told.includes('已保存') ? 'saved' : told,
        stored: form.read?.(extra) ?? Object.fromEntries(Object.keys(typed).map((key) => [key, extra[key]])),
        desc: stored.desc_prompt === (form.desc ?? made[i].desc_prompt),
      });
      if (!told.includes('已保存')) await editor.getByRole('button', { name: '取消' }).click();
      await editor.waitFor({ state: 'detached', timeout: UI_MS });
      forms[i].typed = typed;
    }
    assert.deepEqual(
      outcomes,
      forms.map((form) => ({ form: form.name, shown: form.shown, told: 'saved', stored: form.typed, desc: true })),
    );
  });

  // The set is paid for: a card or an editor that showed the asset as before it would have the
  // director pay for another. Checked at the window's minimum size, in both languages.
  it("shows an image set confirmed from the wizard's last step on its card and in its editor without a reload", async () => {
    const restore = page.viewportSize();
    try {
      for (const [lang, name] of [
        ['zh-CN', '小满'],
        ['en-US', 'Mia'],
      ]) {
        await page.evaluate((value) => localStorage.setItem('vm.lang', value), lang);
        await page.reload();
        await page.setViewportSize({ width: 980, height: 640 });
        await goto('/assets');
        const kind = await say('assets.kindOne.character', lang);
        const next = await say('gen.next', lang);
        await page.getByRole('button', { name: await say('assets.newAsset', lang) }).click({ timeout: UI_MS });
        const wizard = dialog(await say('wizard.title', lang, { kind }));
        await wizard.getByPlaceholder(await say('wizard.namePlaceholder', lang, { kind })).fill(name);
        for (let i = 0; i < 3; i++) await wizard.getByRole('button', { name: next, exact: true }).click();
        await wizard.getByRole('button', { name: await say('wizard.create', lang), exact: true }).click();
        const genImages = wizard.getByRole('button', { name: await say('wizard.genImages', lang) });
        await genImages.waitFor({ timeout: UI_MS });
        await assertControlsUsable(page, '[role=dialog] button', `the wizard's last step, ${lang}`);
        const [created] = (await invoke('asset_list', { projectId: production.project.id, kind: 'character' })).filter(
          (asset) => asset.name === name,
        );
        const card = page.locator(`[data-asset-card="${created.id}"]`);
        await card.getByText(`v${created.head_version}`, { exact: true }).waitFor({ timeout: UI_MS });

        await genImages.click();
        const gen = dialog(await say('gen.title', lang));
        await gen.getByRole('button', { name: await say('gen.generate', lang) }).click();
        await gen.locator('[data-candidate] button').first().click({ timeout: UI_MS });
        await gen.getByRole('button', { name: next, exact: true }).click();
        await page.waitForFunction(() => document.querySelectorAll('[data-set-tile] img').length === 2, null, { timeout: UI_MS });
        const confirm = gen.getByRole('button', { name: await say('gen.confirm', lang) });
        // The set's dialog lies over the wizard's.
        await assertControlsUsable(page, '[role=dialog] [role=dialog] button', `the image set, ${lang}`);
        await toastAfter(() => confirm.click(), await say('gen.done', lang));
        await wizard.waitFor({ state: 'detached', timeout: UI_MS });

        const stored = await invoke('asset_get', { id: created.id });
        const refs = JSON.parse(stored.ref_images);
        const primary = refs.find((entry) => entry.primary === true)?.path;
        const { avatar } = JSON.parse(stored.extra);
        assert.ok(refs.length >= 1 && primary && typeof avatar === 'string', `the set is stored: ${stored.ref_images} ${stored.extra}`);
        assert.ok(stored.head_version > created.head_version, 'the set made new versions');

        // No reload: the card is the asset as stored, with its avatar.
        await card.getByText(`v${stored.head_version}`, { exact: true }).waitFor({ timeout: UI_MS });
        await until(() => showsPath(card.locator('img'), avatar), 'the card to show the avatar');
        await card.click();
        const editor = dialog(name);
        await editor.locator('[data-ref-count]').filter({ hasText: `${refs.length}/9` }).waitFor({ timeout: UI_MS });
        assert.equal(await editor.getByText(await say('assets.noPrimary', lang)).count(), 0, 'the primary image shows');
        assert.equal(await editor.getByText(await say('assets.avatarNone', lang)).count(), 0, 'the avatar shows');
        assert.ok(await showsPath(editor.locator('[data-ref-panel] img').first(), primary), 'the main image is the primary one');
        assert.ok(await showsPath(editor.locator('[data-avatar-block] img').first(), avatar), 'the avatar is the headshot');
        await shot(`wizard-set-${lang}`);
        await editor.getByRole('button', { name: await say('common.cancel', lang) }).click();
        await editor.waitFor({ state: 'detached', timeout: UI_MS });
      }
    } finally {
      await page.setViewportSize(restore);
      await page.evaluate(() => localStorage.setItem('vm.lang', 'zh-CN'));
      await page.reload();
    }
  });

  it('showed everything of the service without a refusal of the page policy, in a cross-origin isolated page', async () => {
    assert.deepEqual(refused, []);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
  });

  it('with the stand-in unreachable: uploads, AI descriptions, generation and voices fail and say so; crop and cutout still work', async () => {
    const character = await makeAsset(invoke, production.project.id, { name: '离线', desc_prompt: '雨夜的旅人' });
    // Each failure is told by a toast of its own.
    const failsWith = (text, action) => toastAfter(action, text, { type: 'error' });
    // Nothing listens on the discard port: every call to the service fails at once.
    await invoke('settings_set', { key: 'server_base_url', value: 'http://127.0.0.1:9' });
    try {
      // A fresh page: nothing the service gave before is still in its cache.
      await page.reload();
      await goto('/assets');
      await page.getByRole('tab', { name: '角色' }).click();
      await page.locator(`[data-asset-card="${character.id}"]`).click({ timeout: UI_MS });
      const editor = dialog('离线');

      dialogs.open(media.png);
      await failsWith('网络不可用', () => editor.getByRole('button', { name: '上传头像' }).click());
      await failsWith('网络不可用', () => editor.getByRole('button', { name: /AI 生成描述/ }).click());

      await editor.locator('[data-add-image]').click();
      // The model is local.
      const imageEditor = await cropAndCutOut('9:16');
      await failsWith('网络不可用', () => imageEditor.getByRole('button', { name: '应用并上传' }).click());
      // The editor opens inside the asset's dialog: its own close control comes last.
      await imageEditor.getByRole('button', { name: closeName }).last().click();

      await editor.getByRole('button', { name: 'AI 生成素材' }).click();
      const gen = dialog('AI 生成素材');
      // The request is queued here; its task fails at the service and says so.
      await toastAfter(() => gen.getByRole('button', { name: '开始生成' }).click(), '生成失败：E_NETWORK', { timeout: UI_MS });
      await gen.getByText('生成失败', { exact: true }).first().waitFor({ timeout: UI_MS });
      await gen.getByRole('button', { name: closeName }).last().click();
      await editor.getByRole('button', { name: closeName }).click();

      await page.getByRole('tab', { name: '音色' }).click();
      await page.locator('[data-voice-error]').filter({ hasText: '网络不可用' }).waitFor({ timeout: UI_MS });
      await shot('offline');
      assert.equal(JSON.parse((await invoke('asset_get', { id: character.id })).ref_images ?? '[]').length, 0, 'nothing was stored');
    } finally {
      await invoke('settings_set', { key: 'server_base_url', value: services.cloud.apiBase });
    }
  });

  it('shows the voice library in both languages at 1280 × 800 and 980 × 640 with no raw English and nothing covered or wrapped', async () => {
    const sizes = [
      { width: 1280, height: 800 },
      { width: 980, height: 640 },
    ];
    for (const lang of ['zh-CN', 'en-US']) {
      await page.evaluate((value) => localStorage.setItem('vm.lang', value), lang);
      await page.reload();
      for (const size of sizes) {
        await page.setViewportSize(size);
        await goto('/assets');
        await page.getByRole('tab', { name: lang === 'zh-CN' ? '音色' : 'Voices' }).click({ timeout: UI_MS });
        await page.locator('[data-voice-card] button').first().waitFor({ timeout: UI_MS });
        const problems = await page.evaluate(() => {
          const found = [];
          for (const button of document.querySelectorAll('[data-voice-card] button')) {
            button.scrollIntoView({ block: 'center' });
            const box = button.getBoundingClientRect();
            const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
            if (!button.contains(hit)) found.push(`covered: ${button.textContent}`);
            // One line: a wrapped label makes the button taller than its text's line.
            const style = getComputedStyle(button);
            const line = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5;
            if (box.height > 2 * line) found.push(`wrapped: ${button.textContent}`);
          }
          return found;
        });
        assert.deepEqual(problems, [], `${lang} ${size.width} × ${size.height}`);
        if (lang === 'zh-CN') {
          const shown = await page.locator('main').innerText();
          assert.doesNotMatch(shown, /\b(female|male|ready|active)\b/i, 'no raw English in the Chinese voice library');
        }
        await shot(`voices-${lang}-${size.width}`);
      }
    }
    await page.evaluate(() => localStorage.setItem('vm.lang', 'zh-CN'));
    await page.reload();
  });
});
