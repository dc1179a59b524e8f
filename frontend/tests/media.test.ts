import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, startLoopback, type Answer } from './loopbackServer';

let server: Awaited<ReturnType<typeof startLoopback>>;
let storageRoot: Answer;

beforeAll(async () => {
  server = await startLoopback(() => storageRoot);
});
afterAll(() => server.close());

// The media root cache lives for the page's life: every case starts with a fresh page module.
async function freshMedia() {
  vi.resetModules();
  return import('../src/bridge/media');
}

beforeEach(() => {
  storageRoot = json('/data/velmora/media');
});

describe('mediaSrc', () => {
  it('shows remote URLs as they are and stored paths only once the root is known', async () => {
    const { mediaRoot, mediaSrc } = await freshMedia();
    expect(mediaSrc('https://cdn.example/a.png')).toBe('https://cdn.example/a.png');
    expect(mediaSrc('http://cdn.example/a.png')).toBe('http://cdn.example/a.png');
    expect(mediaSrc('p1/assets/a1/gen/x.jpg')).toBe('');
    await mediaRoot();
    const url = new URL(mediaSrc('p1/assets/a1/gen/x 1.jpg'));
    expect(url.pathname.startsWith('/asset/')).toBe(true);
    expect(decodeURIComponent(url.pathname.slice('/asset/'.length))).toBe('/data/velmora/media/p1/assets/a1/gen/x 1.jpg');
    // Upper-case letters are not a URL scheme here: it is a stored path.
    expect(decodeURIComponent(mediaSrc('HTTPS/x.jpg'))).toContain('/data/velmora/media/HTTPS/x.jpg');
  });

  it('asks for the root once and answers later calls from the cache', async () => {
    const { mediaRoot } = await freshMedia();
    const before = server.received.length;
    expect(await mediaRoot()).toBe('/data/velmora/media');
    storageRoot = json('/elsewhere');
    expect(await mediaRoot()).toBe('/data/velmora/media');
    expect(server.received.length - before).toBe(1);
  });

  it('keeps the cache empty after a failure, so stored paths show nothing and the next call asks again', async () => {
    const { mediaRoot, mediaSrc } = await freshMedia();
    storageRoot = json({ code: 'E_IO', detail: 'x' }, 422);
    await expect(mediaRoot()).rejects.toEqual({ code: 'E_IO', detail: 'x' });
    expect(mediaSrc('a.jpg')).toBe('');
    storageRoot = json('/data/velmora/media');
    expect(await mediaRoot()).toBe('/data/velmora/media');
  });
});

describe('parseRefImages', () => {
  const list = [{ path: 'a.jpg', sha256: '', view: null, primary: true }];
  it.each<[string, string | null, unknown[]]>([
    ['empty text', '', []],
    ['JSON null', 'null', []],
    ['a JSON object', '{"path":"a.jpg"}', []],
    ['text that is not JSON', '[{"path":', []],
    ['no text at all', null, []],
    ['an array', JSON.stringify(list), list],
    ['an array with entries of another shape', JSON.stringify([null, 'b.jpg', { path: 5 }, ...list, []]), list],
  ])('%s', async (_name, text, expected) => {
    const { parseRefImages } = await import('../src/bridge/media');
    expect(parseRefImages(text)).toEqual(expected);
  });
});
