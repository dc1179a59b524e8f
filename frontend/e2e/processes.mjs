// Starts the stand-in cloud service and `velmora serve` on free loopback ports for one run.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { standIn } from './cloud.mjs';
import { openIpc } from './ipc.mjs';
import { UI_MS } from './waitLimit.mjs';

// The build beside this checkout unless the test runner names the executables.
const buildDir = fileURLToPath(new URL('../../build/', import.meta.url));
export const VELMORA_BIN = process.env.VELMORA_BIN || join(buildDir, 'velmora');
export const DEVCLOUD_BIN = process.env.VELMORA_DEVCLOUD_BIN || join(buildDir, 'velmora-devcloud');

/** Loopback only: a proxy from the environment must not catch the services' traffic. */
export const LOOPBACK_ENV = {
  NO_PROXY: '127.0.0.1,localhost',
  no_proxy: '127.0.0.1,localhost',
  HTTP_PROXY: '',
  HTTPS_PROXY: '',
  ALL_PROXY: '',
  http_proxy: '',
  https_proxy: '',
  all_proxy: '',
};

/** Runs a program and resolves with the first match of the pattern in its output. */
export function startAndWaitFor(bin, args, env, pattern, name) {
  if (!existsSync(bin)) throw new Error(`${name} not found at ${bin}`);
  const child = spawn(bin, args, { env: { ...process.env, ...LOOPBACK_ENV, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let seen = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(new Error(`${name} printed no address within ${UI_MS} ms:\n${seen}`)), UI_MS);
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

/** Ends a child with SIGTERM (SIGKILL after 5 s) and waits for it. */
export function stop(child) {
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

/** The stand-in with its test controls, keeping its state in `dir`. */
export async function startCloud(dir) {
  const { child, match } = await startAndWaitFor(
    DEVCLOUD_BIN,
    ['--port', '0', '--test-controls', '--data', dir],
    {},
    /velmora-devcloud listening on (http:\/\/127\.0\.0\.1:\d+)/,
    'velmora-devcloud',
  );
  return { child, base: match[1], control: standIn(match[1]), stop: () => stop(child) };
}

const HOLD_POLL_MS = 10;

/** Reads a file of /proc, or '' once what it describes has gone (a thread or process that ended). */
function procText(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
}

/** The running children of process `pid` (those of every thread), each with its arguments. */
function childrenOf(pid) {
  const threads = readdirSync(`/proc/${pid}/task`);
  const children = threads.flatMap((tid) => procText(`/proc/${pid}/task/${tid}/children`).split(' ').filter(Boolean));
  return children.map((child) => ({ pid: Number(child), args: procText(`/proc/${child}/cmdline`).split('\0') }));
}

/** A render's step: an ffmpeg that reports its progress (a still or a probe does not). */
const isRenderStep = ({ args }) => args[0]?.endsWith('ffmpeg') && args.includes('-progress');

/**
 * Stops (SIGSTOP) the first render step that `pid` runs, waiting up to `timeout` ms for one;
 * resolves with the function that lets it go on. A render's steps run one after another, so a
 * held step holds the render's end.
 */
async function holdRender(pid, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const step = childrenOf(pid).find(isRenderStep);
    if (step) {
      process.kill(step.pid, 'SIGSTOP');
      return () => process.kill(step.pid, 'SIGCONT');
    }
    if (Date.now() > end) throw new Error(`no render step of process ${pid} within ${timeout} ms`);
    await new Promise((resolve) => setTimeout(resolve, HOLD_POLL_MS));
  }
}

/** `velmora serve` over the data directory `dataDir`, on `port` (0: a free one). */
export async function startApp(dataDir, port = 0) {
  const { child, match } = await startAndWaitFor(
    VELMORA_BIN,
    ['serve', '--port', String(port)],
    { VELMORA_DATA_DIR: dataDir },
    /(http:\/\/127\.0\.0\.1:(\d+))\/\?token=([\w-]+)/,
    'velmora serve',
  );
  return { child, dataDir, origin: match[1], url: match[0], token: match[3], stop: () => stop(child) };
}

/**
 * The stand-in, then `velmora serve` with its own data directory, pointed at the stand-in.
 * Returns both addresses, `invoke` (commands over plain HTTP), `cloud` (the stand-in's test
 * controls), `appDataDir`, `holdRender()`, `stopApp()`, `restartApp()` (the same app again, on
 * its port, printing a new address), `startAnotherApp()` (one more `velmora serve` on a fresh
 * data directory, stopped with the rest), `startAnotherCloud()` (a second stand-in, another
 * service, stopped with the rest), `storeSettings(settings)` and `stop`, which ends every process
 * and removes the data.
 */
export async function startServices() {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
  const started = [];
  const stopAll = async () => {
    await Promise.all(started.map((s) => s.stop()));
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const cloud = await startCloud(join(dir, 'cloud'));
    started.push(cloud);
    const appDataDir = join(dir, 'app');
    let app = await startApp(appDataDir);
    started.push(app);
    const invoke = await openIpc(app.origin, app.token);
    // The stand-in is this run's cloud service; the page never sees this setting.
    await invoke('settings_set', { key: 'server_base_url', value: cloud.control.apiBase });
    let others = 0;
    let clouds = 0;
    return {
      cloudBase: cloud.base,
      cloud: cloud.control,
      appOrigin: app.origin,
      appUrl: app.url,
      token: app.token,
      /** Stops the app; its port stays free for `restartApp`. */
      stopApp: () => app.stop(),
      /** Stops the app and starts it again on its port and data: resolves with the address it printed. */
      async restartApp() {
        await app.stop();
        app = await startApp(appDataDir, Number(new URL(app.origin).port));
        started.push(app);
        return app.url;
      },
      appDataDir,
      invoke,
      /** Holds the app's running render until the function it resolves with is called. */
      holdRender: (timeout = UI_MS) => holdRender(app.child.pid, timeout),
      async startAnotherApp() {
        const another = await startApp(join(dir, `app-${++others}`));
        started.push(another);
        const anotherInvoke = await openIpc(another.origin, another.token);
        await anotherInvoke('settings_set', { key: 'server_base_url', value: cloud.control.apiBase });
        return { ...another, invoke: anotherInvoke };
      },
      async startAnotherCloud() {
        const another = await startCloud(join(dir, `cloud-${++clouds}`));
        started.push(another);
        return another.control;
      },
      /**
       * Stores settings that the page and the commands never write (how often jobs are polled, the
       * bounds of a run) straight into the app's database: {key: text}.
       */
      storeSettings(settings) {
        const quoted = (text) => `'${String(text).replaceAll("'", "''")}'`;
        const rows = Object.entries(settings).map(([key, value]) => `(${quoted(key)}, ${quoted(value)})`);
        execFileSync('sqlite3', [join(appDataDir, 'velmora.db'), `INSERT OR REPLACE INTO app_setting(key, value) VALUES ${rows.join(', ')}`]);
      },
      stop: stopAll,
    };
  } catch (err) {
    await stopAll();
    throw err;
  }
}
