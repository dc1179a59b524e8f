// A reference image edited inside the real window: the asset editor's image editor crops it to
// 16:9 and removes its background (the model and its runtime served by the program itself, the
// inference in a worker of the web view), and the result is stored as the asset's newest image.
import { readFileSync } from 'node:fs';
import { mediaFixtures } from '../media.mjs';
import { makeAsset } from '../production.mjs';
import { text } from '../texts.mjs';

// The first cutout loads the model into its worker; on a busy machine that takes minutes, and
// each try the editor gives up on (after a minute) is taken up again by the next.
const CUTOUT_MS = 420_000;
const TRY_MS = 90_000;

/** A character of the walk's project holding one reference image (the 320 × 180 PNG fixture). */
export async function characterWithImage(invoke, projectId) {
  const media = await mediaFixtures();
  const asset = await makeAsset(invoke, projectId, { name: '阿岚' });
  const dataBase64 = readFileSync(media.png).toString('base64');
  return invoke('asset_add_ref_image_data', { assetId: asset.id, dataBase64, filename: 'still.png' });
}

// The window speaks the language of its locale: each text as either table has it.
const TEXTS = {
  edit: ['图片编辑', 'Edit Image'],
  cutout: ['AI 抠图', 'AI Cutout'],
  apply: ['应用并上传', 'Apply & Upload'],
  cutoutDone: ['抠图完成', 'Background removed'],
  cutoutFail: ['抠图失败', 'Cutout failed'],
};

// In the page: clicks the first element at `selector` (whose text is one of `texts`, when given).
function clickInPage({ selector, texts }) {
  const found = [...document.querySelectorAll(selector)].find((el) => !texts || texts.includes(el.textContent?.trim()));
  if (!(found instanceof HTMLElement) || (found instanceof HTMLButtonElement && found.disabled)) return false;
  found.click();
  return true;
}

// In the page: the text of the newest toast that reads one of `texts`, else null.
function toastInPage({ texts }) {
  const shown = [...document.querySelectorAll('[role=status]')].map((el) => el.textContent ?? '');
  return shown.reverse().find((text) => texts.some((t) => text.includes(t))) ?? null;
}

async function click(page, selector, texts) {
  await page.waitFor(clickInPage, { selector, texts }, { what: `${selector} ${texts ?? ''} to be clickable` });
}

/** The size and colour type read from a PNG's header. */
async function pngInfo(url) {
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const view = new DataView(bytes.buffer);
  if (String.fromCharCode(...bytes.slice(1, 4)) !== 'PNG') throw new Error(`${url} is not a PNG`);
  return { width: view.getUint32(16), height: view.getUint32(20), colorType: bytes[25] };
}

/**
 * On the assets screen: opens the character, edits its image with a 16:9 crop and a cutout, and
 * applies. Resolves with what was stored; throws when the cutout keeps failing or the stored
 * image is not a 16:9 PNG with an alpha channel.
 */
export const cropAndCutout = () => ({
  async run(page, { character, invoke }) {
    await click(page, `[data-asset-card="${character.id}"]`);
    await click(page, TEXTS.edit.map((title) => `[data-ref-panel] button[title="${title}"]`).join());
    await page.waitFor(() => document.querySelector('[data-crop-area] img')?.complete === true, null, {
      what: 'the image in the crop area',
    });
    await click(page, '[role=dialog] button', ['16:9']);
    const started = Date.now();
    for (;;) {
      await click(page, '[role=dialog] button', TEXTS.cutout);
      const texts = [...TEXTS.cutoutDone, ...TEXTS.cutoutFail];
      const outcome = await page.waitFor(toastInPage, { texts }, { timeout: TRY_MS, what: 'the cutout' });
      if (TEXTS.cutoutDone.some((text) => outcome.includes(text))) break;
      if (Date.now() - started > CUTOUT_MS) throw new Error(`no cutout within ${CUTOUT_MS} ms`);
      await page.waitFor(() => !document.querySelector('[role=status]'), null, { what: 'the failure toast to go' });
    }
    const cutoutMs = Date.now() - started;
    await click(page, '[role=dialog] button', TEXTS.apply);
    await page.waitFor(() => !document.querySelector('[data-crop-area]'), null, { what: 'the image editor to close' });
    // The edited image takes the place of the one it was made from.
    const refs = JSON.parse((await invoke('asset_get', { id: character.id })).ref_images);
    const before = JSON.parse(character.ref_images)[0].path;
    if (refs.length !== 1 || refs[0].path === before) throw new Error(`the edited image did not replace the old one: ${JSON.stringify(refs)}`);
    const image = await pngInfo(refs[0].path);
    if (image.colorType !== 6) throw new Error(`the cutout has no alpha channel: ${JSON.stringify(image)}`);
    if (Math.abs(image.width / image.height - 16 / 9) > 0.02) throw new Error(`not a 16:9 crop: ${JSON.stringify(image)}`);
    const closeNames = await Promise.all(['zh-CN', 'en-US'].map((lang) => text('common.close', lang)));
    await click(page, closeNames.map((name) => `[role=dialog] button[aria-label="${name}"]`).join());
    return { ...image, cutoutMs };
  },
});
