// What the SDK checks share: a failed expectation, and a client connected to the server over
// streamable HTTP with its session open.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

export async function connect(url) {
  const client = new Client({ name: 'velmora-e2e', version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(new URL(url));
  await client.connect(transport);
  check(client.getServerVersion()?.name === 'velmora-mcp', 'server did not name itself velmora-mcp');
  check(transport.sessionId, 'no session id after initialize');
  return { client, transport };
}

/** Runs a check's main, printing its failure and exiting non-zero on one. */
export function run(name, main) {
  main().catch((e) => {
    console.error(`${name}: ${e?.stack ?? e}`);
    process.exit(1);
  });
}
