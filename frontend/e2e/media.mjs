// Small media files made with ffmpeg when a test first asks for them. They are cached in a
// temp directory named after their recipes, so every test file of a run (and the next run)
// makes them once; a changed recipe gets a directory of its own.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, renameSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

const lavfi = (graph) => ['-f', 'lavfi', '-i', graph];
const h264aac = ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', '-movflags', '+faststart'];
const oneFrame = ['-frames:v', '1'];

/** What each fixture is, for the assertions of the tests that use it. */
export const MEDIA = {
  videoLandscape: { file: 'landscape-16x9.mp4', type: 'video/mp4', width: 320, height: 180, seconds: 2 },
  videoPortrait: { file: 'portrait-9x16.mp4', type: 'video/mp4', width: 180, height: 320, seconds: 3 },
  videoShort: { file: 'short-1x1.mp4', type: 'video/mp4', width: 160, height: 160, seconds: 1 },
  png: { file: 'still.png', type: 'image/png', width: 320, height: 180 },
  jpeg: { file: 'still.jpg', type: 'image/jpeg', width: 320, height: 180 },
  webp: { file: 'still.webp', type: 'image/webp', width: 320, height: 180 },
  mp3: { file: 'tone.mp3', type: 'audio/mpeg', seconds: 2 },
  videoSilent: { file: 'silent-16x9.mp4', type: 'video/mp4', width: 320, height: 180, seconds: 3 },
  /** Silent but for a tone from 1 s to 4 s of its 5 s: where its sound plays shows in a render. */
  videoToneBurst: { file: 'tone-burst-16x9.mp4', type: 'video/mp4', width: 320, height: 180, seconds: 5, toneFrom: 1, toneTo: 4 },
  videoLong: { file: 'long-16x9.mp4', type: 'video/mp4', width: 320, height: 180, seconds: 12 },
};

// ffmpeg arguments between the inputs and the output file, per fixture.
const RECIPES = {
  videoLandscape: [...lavfi('testsrc2=size=320x180:rate=25:duration=2'), ...lavfi('sine=frequency=440:duration=2'), ...h264aac],
  videoPortrait: [...lavfi('smptebars=size=180x320:rate=25:duration=3'), ...lavfi('sine=frequency=660:duration=3'), ...h264aac],
  videoShort: [...lavfi('color=c=teal:size=160x160:rate=25:duration=1'), ...lavfi('sine=frequency=880:duration=1'), ...h264aac],
  png: [...lavfi('testsrc2=size=320x180:rate=1'), ...oneFrame],
  jpeg: [...lavfi('smptebars=size=320x180:rate=1'), ...oneFrame, '-q:v', '3'],
  webp: [...lavfi('testsrc=size=320x180:rate=1'), ...oneFrame, '-c:v', 'libwebp'],
  mp3: [...lavfi('sine=frequency=523:duration=2'), '-c:a', 'libmp3lame', '-b:a', '64k'],
  videoSilent: [...lavfi('color=c=navy:size=320x180:rate=30:duration=3'), '-c:v', 'libx264', '-pix_fmt', 'yuv420p'],
  videoToneBurst: [
    ...lavfi('color=c=olive:size=320x180:rate=30:duration=5'),
    ...lavfi("sine=frequency=440:duration=5,volume='between(t,1,4)':eval=frame"),
    ...h264aac,
  ],
  videoLong: [...lavfi('testsrc2=size=320x180:rate=30:duration=12'), ...lavfi('sine=frequency=330:duration=12'), ...h264aac],
};

const cacheDir = join(tmpdir(), `velmora-media-${createHash('sha256').update(JSON.stringify(RECIPES)).digest('hex').slice(0, 12)}`);

async function make(name) {
  const path = join(cacheDir, MEDIA[name].file);
  if (existsSync(path)) return path;
  // Written beside and renamed, so a test file running at the same time never reads half a file.
  const part = `${path}.${process.pid}.part${path.slice(path.lastIndexOf('.'))}`;
  await run('ffmpeg', ['-v', 'error', '-y', ...RECIPES[name], part]);
  renameSync(part, path);
  return path;
}

let made;

/** Absolute paths of every fixture, by the names of `MEDIA`. */
export function mediaFixtures() {
  made ??= (async () => {
    mkdirSync(cacheDir, { recursive: true });
    const names = Object.keys(MEDIA);
    const paths = await Promise.all(names.map(make));
    return Object.fromEntries(names.map((name, i) => [name, paths[i]]));
  })();
  return made;
}
