// The real `velmora` executable with its WebKitGTK window on a private display, watched and
// driven from outside through WebKitGTK's remote inspector (inspector.mjs). Nothing in the
// product exists for this: the inspector is WebKit's own, switched on by its environment
// variable for this process only.
import { spawn } from 'node:child_process';
import { LOOPBACK_ENV, VELMORA_BIN, stop } from '../processes.mjs';
import { freePort } from '../ports.mjs';
import { PageInspector } from './inspector.mjs';

const ORIGIN = 'velmora://localhost/';

/**
 * Starts `velmora` on `display` over `dataDir` (with `env` added to its environment) and
 * connects to its page once the interface has rendered. Returns {page (a PageInspector),
 * invoke, output(), ended (the exit code or signal, once it has exited), closesWithin(ms), pid,
 * reconnect() (after the page was loaded again in a new process),
 * stop()}.
 */
export async function startWindow({ display, dataDir, env: extraEnv = {} }) {
  const address = `127.0.0.1:${await freePort()}`;
  const env = { ...process.env, ...LOOPBACK_ENV, DISPLAY: display, GDK_BACKEND: 'x11', VELMORA_DATA_DIR: dataDir, ...extraEnv };
  delete env.WAYLAND_DISPLAY;
  // Software rendering: the virtual display has no GPU.
  // No accessibility bus answers on the virtual display: asking for it only ends in a warning,
  // which a window run with fatal warnings would die of on a slow machine.
  Object.assign(env, {
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
    WEBKIT_INSPECTOR_HTTP_SERVER: address,
    NO_AT_BRIDGE: '1',
  });
  const child = spawn(VELMORA_BIN, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  const exited = ended.then((end) => {
    throw new Error(`velmora ended (${end})`);
  });
  exited.catch(() => {});
  // The page's inspector, once the interface has rendered; a failure tells what the window printed.
  const lastWords = () => output.slice(-8000);
  const rendered = () =>
    renderedPage().catch((err) => {
      throw new Error(`${err.message}; velmora printed:\n${lastWords()}`, { cause: err });
    });
  const renderedPage = async () => {
    const page = await Promise.race([PageInspector.connect(address, ORIGIN), exited]);
    // How the window ended, when its page goes: the process's end (given a moment) and its last words.
    page.explainClose = async () => {
      const end = await Promise.race([ended, new Promise((r) => setTimeout(() => r('still running'), 2000))]);
      return `velmora ${end === 'still running' ? end : `ended (${end})`}, having printed:\n${lastWords()}`;
    };
    await Promise.race([
      page.waitFor(() => (document.getElementById('root')?.childElementCount ?? 0) > 0, null, {
        timeout: 60_000,
        what: 'the interface to render',
      }),
      exited,
    ]);
    return page;
  };
  try {
    let page = await rendered();
    return {
      get page() {
        return page;
      },
      pid: child.pid,
      /** The page loaded again in a process of its own (its last one ended): connected to anew once it has rendered. */
      async reconnect() {
        page.close();
        page = await rendered();
      },
      /** A command through the window's own channel, answered as the page's transport reads it. */
      async invoke(command, args = {}) {
        const [status, text] = await page.evaluate(
          async ({ command, body }) => {
            const reply = await fetch(`ipc://localhost/${command}`, { method: 'POST', body });
            return [reply.status, await reply.text()];
          },
          { command, body: JSON.stringify(args) },
        );
        if (status === 200) return text === '' ? null : JSON.parse(text);
        throw new Error(`${command} answered ${status}: ${text}`);
      },
      output: () => output,
      ended,
      /** `ended`, or a rejection naming the window when it is still open after `ms`. */
      closesWithin(ms) {
        let timer;
        const late = new Promise((_, reject) => {
          timer = setTimeout(() => reject(new Error(`the window was still open ${ms} ms after it was closed:\n${output}`)), ms);
        });
        return Promise.race([ended, late]).finally(() => clearTimeout(timer));
      },
      async stop() {
        page.close();
        await stop(child);
      },
    };
  } catch (err) {
    await stop(child);
    throw err;
  }
}

// In the page: types into a React-controlled input as a keyboard would (the value, then an
// input event), or presses Enter in it.
function typeInPage({ selector, value }) {
  const input = document.querySelector(selector);
  if (!(input instanceof HTMLInputElement)) return false;
  input.focus();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

function pressEnterInPage({ selector }) {
  const input = document.querySelector(selector);
  if (!input) return false;
  input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true }));
  return true;
}

/** Signs in through the window's sign-in screen; resolves once the page has left "/login". */
export async function signInOnWindow(page, account) {
  await page.waitFor(() => location.hash === '#/login' && document.querySelector('input[name=password]') !== null, null, {
    what: 'the sign-in screen',
  });
  for (const [selector, value] of [
    ['input[name=email]', account.email],
    ['input[name=password]', account.password],
  ]) {
    if (!(await page.evaluate(typeInPage, { selector, value }))) throw new Error(`no ${selector} on the sign-in screen`);
  }
  // A separate step, as a person's key press is: the typed values have been rendered by now.
  await page.evaluate(pressEnterInPage, { selector: 'input[name=password]' });
  await page.waitFor(() => location.hash !== '#/login', null, { what: 'the page to leave the sign-in screen' });
}

/** Moves the window's page to a route as its own links do. */
export async function goTo(page, route) {
  await page.evaluate((hash) => {
    location.hash = hash;
    return null;
  }, `#${route}`);
}
