// A private X display (Xvfb) for the desktop window. Xvfb picks a free display number and
// tells it on a pipe (-displayfd), so runs at the same time never collide.
import { spawn } from 'node:child_process';
import { stop } from '../processes.mjs';

const STARTUP_MS = 15_000;

/** Starts Xvfb with one screen of the given size; resolves with {name (":N"), stop}. */
export function startDisplay({ width = 1280, height = 820 } = {}) {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let said = '';
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(new Error(`Xvfb named no display within ${STARTUP_MS} ms: ${errors}`)), STARTUP_MS);
    const fail = (err) => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(err);
    };
    child.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (!said.includes('\n')) return;
      clearTimeout(timer);
      resolve({ name: `:${said.trim()}`, stop: () => stop(child) });
    });
    child.on('error', fail);
    child.on('exit', (code) => fail(new Error(`Xvfb exited with ${code}: ${errors}`)));
  });
}
