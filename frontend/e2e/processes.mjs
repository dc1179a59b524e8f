// Starts the stand-in cloud service and `velmora serve` on free loopback ports for one run.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The build beside this checkout unless the test runner names the executables.
const buildDir = fileURLToPath(new URL('../../build/', import.meta.url));
export const VELMORA_BIN = process.env.VELMORA_BIN || join(buildDir, 'velmora');
export const DEVCLOUD_BIN = process.env.VELMORA_DEVCLOUD_BIN || join(buildDir, 'velmora-devcloud');

const STARTUP_MS = 20_000;

/** Runs a program and resolves with the first line of its output that the pattern matches. */
function startAndWaitFor(bin, args, env, pattern, name) {
  if (!existsSync(bin)) throw new Error(`${name} not found at ${bin}`);
  const child = spawn(bin, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let seen = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(new Error(`${name} printed no address within ${STARTUP_MS} ms:\n${seen}`)), STARTUP_MS);
    const fail = (err) => {
      clearTimeout(timer);
      child.kill('SIGTERM');
      reject(err);
    };
    const onData = (chunk) => {
      seen += chunk;
      const match = seen.match(pattern);
      if (match) {
        clearTimeout(timer);
        resolve({ child, match, output: () => seen });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => fail(new Error(`${name} exited with ${code} before it was ready:\n${seen}`)));
    child.on('error', fail);
  });
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

/**
 * The stand-in on a free port, then `velmora serve` on a free port with its own data
 * directory. Returns both addresses and a stop function that ends both and removes the data.
 */
export async function startServices() {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
  const children = [];
  const env = { NO_PROXY: '127.0.0.1,localhost', no_proxy: '127.0.0.1,localhost', HTTP_PROXY: '', HTTPS_PROXY: '', ALL_PROXY: '', http_proxy: '', https_proxy: '', all_proxy: '' };
  try {
    const cloud = await startAndWaitFor(
      DEVCLOUD_BIN,
      ['--port', '0', '--test-controls', '--data', join(dir, 'cloud')],
      env,
      /velmora-devcloud listening on (http:\/\/127\.0\.0\.1:\d+)/,
      'velmora-devcloud',
    );
    children.push(cloud.child);
    const app = await startAndWaitFor(
      VELMORA_BIN,
      ['serve', '--port', '0'],
      { ...env, VELMORA_DATA_DIR: join(dir, 'app') },
      /(http:\/\/127\.0\.0\.1:(\d+))\/\?token=([\w-]+)/,
      'velmora serve',
    );
    children.push(app.child);
    return {
      cloudBase: cloud.match[1],
      appOrigin: app.match[1],
      appUrl: app.match[0],
      token: app.match[3],
      stop: async () => {
        await Promise.all(children.map(stop));
        rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (err) {
    await Promise.all(children.map(stop));
    rmSync(dir, { recursive: true, force: true });
    throw err;
  }
}
