import { screen, waitFor, within } from '@testing-library/react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ImageEditor } from '../src/screens/shared/assets/imageEditor/ImageEditor';
import { ReferencePanel } from '../src/screens/assets/refs/ReferencePanel';
import { makeAsset, refList, toastTexts } from './support/assetFixtures';
import { gifBytes, pngHeader } from './support/imageBytes';
import { fail, renderApp } from './support/renderApp';

// jsdom decodes no images; the header checks run for real, the decoding is taken as done.
const decode = HTMLImageElement.prototype.decode;
beforeAll(() => {
  HTMLImageElement.prototype.decode = () => Promise.resolve();
});
afterAll(() => {
  HTMLImageElement.prototype.decode = decode;
});

describe('image editor', () => {
  it.each([
    ['a GIF by its name', '/in/anim.gif', undefined, '无法读取这张图片，请选择 PNG、JPEG 或 WebP 图片'],
    ['a GIF named as a PNG', '/in/fake.png', gifBytes, '无法读取这张图片，请选择 PNG、JPEG 或 WebP 图片'],
    ['an empty file', '/in/empty.PNG', '', '无法读取这张图片，请选择 PNG、JPEG 或 WebP 图片'],
    ['a 20000 × 20000 PNG', '/in/huge.png', pngHeader(20000, 20000), '图片尺寸过大，请选择不超过 8000×8000 像素的图片'],
    ['an unreadable file', '/in/gone.webp', fail('E_IO', 'no such file'), '无法读取这张图片，请选择 PNG、JPEG 或 WebP 图片'],
  ])('refuses %s dropped on the window and keeps its state', async (_name, path, bytes, message) => {
    const app = renderApp({
      element: <ImageEditor onDone={async () => undefined} onClose={() => undefined} />,
      answers: { read_local_image: bytes },
    });
    await screen.findByText('拖入或选择一张图片开始编辑');
    await app.emit('file_drop', { paths: [path] });
    await waitFor(() => expect(toastTexts()).toEqual([message]));
    // The refusal is told while the editor is still busy with the file; it settles a render later.
    expect(await screen.findByRole('button', { name: '应用并上传' })).toBeDisabled();
    expect(screen.getByText('拖入或选择一张图片开始编辑')).toBeInTheDocument();
    expect(app.argsOf('read_local_image')).toEqual(bytes === undefined ? [] : [{ path }]);
  });
});

describe('reference panel', () => {
  const asset = makeAsset({ ref_images: refList('https://cdn.test/a.png', 'https://cdn.test/b.png') });

  it('moves the primary mark with the returned asset', async () => {
    const app = renderApp({
      element: <ReferencePanel asset={asset} projectId="p1" />,
      answers: {
        storage_root: '/media',
        asset_set_primary_ref: {
          ...asset,
          ref_images: JSON.stringify([
            { path: 'https://cdn.test/a.png', primary: false },
            { path: 'https://cdn.test/b.png', primary: true },
          ]),
        },
      },
    });
    const second = await screen.findByText((_, el) => el?.getAttribute('data-ref-thumb') === 'https://cdn.test/b.png');
    await app.user.click(within(second).getByRole('button', { name: '设为主图' }));
    await waitFor(() => expect(within(second).getByText('主图')).toBeInTheDocument());
    expect(app.argsOf('asset_set_primary_ref')).toEqual([{ assetId: 'a1', path: 'https://cdn.test/b.png' }]);
  });

  it('marks the image being opened for editing while it loads, and opens the editor with it', async () => {
    let answer: (bytes: string) => void = () => undefined;
    const app = renderApp({
      element: <ReferencePanel asset={asset} projectId="p1" />,
      answers: { storage_root: '/media', fetch_image_data: () => new Promise((resolve) => (answer = resolve)) },
    });
    const second = await screen.findByText((_, el) => el?.getAttribute('data-ref-thumb') === 'https://cdn.test/b.png');
    await app.user.click(within(second).getByRole('button', { name: '图片编辑' }));
    expect(second).toHaveAttribute('aria-busy', 'true');
    expect(within(second).getByRole('button', { name: '设为主图' })).toBeDisabled();
    answer(pngHeader(64, 64));
    expect(await screen.findByRole('dialog')).toBeInTheDocument();
    expect(second).toHaveAttribute('aria-busy', 'false');
  });

  it('checks every chosen file before sending any, and shows what the asset holds after a failed upload', async () => {
    let uploads = 0;
    const oneMore = { ...asset, ref_images: refList('https://cdn.test/a.png', 'https://cdn.test/b.png', 'https://cdn.test/c.png') };
    const app = renderApp({
      element: <ReferencePanel asset={asset} projectId="p1" />,
      answers: {
        storage_root: '/media',
        '__shell/dialog_open': ['/in/c.png', '/in/d.png'],
        read_local_image: pngHeader(800, 600),
        asset_upload_ref_image: () => (++uploads === 1 ? oneMore : fail('E_NETWORK')),
        asset_get: { ...oneMore, versions: [] },
      },
    });
    await screen.findByText('2/9');
    await app.user.click(screen.getByRole('button', { name: '批量上传(不编辑)' }));
    await waitFor(() => expect(toastTexts()).toEqual(['网络不可用']));
    expect(app.argsOf('read_local_image')).toEqual([{ path: '/in/c.png' }, { path: '/in/d.png' }]);
    expect(app.argsOf('asset_upload_ref_image')).toEqual([
      { assetId: 'a1', filePath: '/in/c.png' },
      { assetId: 'a1', filePath: '/in/d.png' },
    ]);
    expect(app.argsOf('asset_get')).toEqual([{ id: 'a1' }]);
    expect(await screen.findByText('3/9')).toBeInTheDocument();
  });

  it('sends nothing when one chosen file is not a picture', async () => {
    const app = renderApp({
      element: <ReferencePanel asset={asset} projectId="p1" />,
      answers: {
        storage_root: '/media',
        '__shell/dialog_open': ['/in/c.png', '/in/d.png'],
        read_local_image: ({ path }: { path: string }) => (path === '/in/d.png' ? gifBytes : pngHeader(10, 10)),
      },
    });
    await app.user.click(await screen.findByRole('button', { name: '批量上传(不编辑)' }));
    await waitFor(() => expect(toastTexts()).toEqual(['无法读取这张图片，请选择 PNG、JPEG 或 WebP 图片']));
    expect(app.argsOf('asset_upload_ref_image')).toEqual([]);
  });

  it('offers no add tile at nine images, and tells the limit when the native side refuses a tenth', async () => {
    const full = makeAsset({ ref_images: refList(...Array.from({ length: 9 }, (_, i) => `https://cdn.test/${i}.png`)) });
    const app = renderApp({
      element: <ReferencePanel asset={full} projectId="p1" />,
      answers: {
        storage_root: '/media',
        '__shell/dialog_open': '/in/x.png',
        read_local_image: pngHeader(10, 10),
        asset_upload_ref_image: fail('E_REF_LIMIT'),
        asset_get: { ...full, versions: [] },
      },
    });
    await screen.findByText('9/9');
    expect(screen.queryByRole('button', { name: '添加' })).toBeNull();
    await app.user.click(screen.getByRole('button', { name: '批量上传(不编辑)' }));
    await waitFor(() => expect(toastTexts()).toEqual(['参考图已达 9 张上限']));
  });
});
