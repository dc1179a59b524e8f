// What the MCP panel's 4-second status read costs the native side: mcp_status as loopback round
// trips to a real `velmora serve` (an upper bound of the command's own time), with the MCP server
// stopped and while it runs for a signed-in account (target ≤ 2 ms each).
//
//   node bench/mcp-status.mjs [--runs N]
import { createServer } from 'node:net';
import { signedInAccount } from '../e2e/account.mjs';
import { startServices } from '../e2e/processes.mjs';
import { median, percentile, runsArg, writeResults } from './measure.mjs';

const ROUND_TRIPS = runsArg(500);
const TARGET_MS = 2;

/** A loopback port nobody holds, so that the bench never meets a server started elsewhere. */
function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function timeStatus(invoke, expectRunning) {
  const times = [];
  for (let i = 0; i < ROUND_TRIPS; i++) {
    const start = performance.now();
    const status = await invoke('mcp_status');
    times.push(performance.now() - start);
    if (status.running !== expectRunning) throw new Error(`mcp_status said running=${status.running}`);
  }
  return { median: median(times), p95: percentile(times, 95), max: Math.max(...times) };
}

const services = await startServices();
try {
  const { invoke } = services;
  await timeStatus(invoke, false); // warm-up
  const results = { stopped: await timeStatus(invoke, false) };
  await signedInAccount(invoke, services.cloud);
  await invoke('mcp_start', { port: await freePort() });
  try {
    results.running = await timeStatus(invoke, true);
  } finally {
    await invoke('mcp_stop');
  }
  for (const [state, t] of Object.entries(results)) {
    console.log(
      `  mcp_status, server ${state}: median ${t.median.toFixed(3)} ms, p95 ${t.p95.toFixed(3)} ms, max ${t.max.toFixed(3)} ms over ${ROUND_TRIPS} round trips (target ≤ ${TARGET_MS} ms)`,
    );
  }
  writeResults('mcp-status', results);
} finally {
  await services.stop();
}
