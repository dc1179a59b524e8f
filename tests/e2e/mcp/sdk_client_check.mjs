// An outside agent's view of velmora-mcp: the public TypeScript SDK connects over streamable
// HTTP, lists the tools, generates an image (asking for progress, so the answer comes as an
// event stream) and ends its session. Prints a JSON summary; exits non-zero on any failure.
//
// usage: node sdk_client_check.mjs http://127.0.0.1:<port>
import { statSync } from 'node:fs';
import { isAbsolute } from 'node:path';
import { check, connect, run } from './sdk_session.mjs';

const EXPECTED_TOOLS = ['generate_image', 'generate_video', 'get_job', 'synthesize_speech'];

async function main() {
  const url = process.argv[2];
  check(url, 'usage: node sdk_client_check.mjs <server url>');

  const { client, transport } = await connect(url);

  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  for (const name of EXPECTED_TOOLS) check(names.includes(name), `tool ${name} is not listed`);

  const progress = [];
  const result = await client.callTool(
    { name: 'generate_image', arguments: { prompt: 'a lighthouse at dusk', n: 1 } },
    undefined,
    { onprogress: (p) => progress.push(p), timeout: 120000 },
  );
  check(!result.isError, `generate_image failed: ${JSON.stringify(result.content)}`);
  const files = result.content.map((c) => c.text);
  check(files.length === 1, `expected one file, got ${JSON.stringify(files)}`);
  check(isAbsolute(files[0]) && statSync(files[0]).size > 0, `${files[0]} is not a saved file`);
  check(progress.length > 0, 'no progress notification arrived');

  await transport.terminateSession();
  check(transport.sessionId === undefined, 'session still open after termination');
  await client.close();
  console.log(JSON.stringify({ protocol: transport.protocolVersion, tools: names, files, progress: progress.length }));
}

run('sdk_client_check', main);
