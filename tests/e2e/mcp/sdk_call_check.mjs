// One tool call by an outside agent: the public TypeScript SDK connects over streamable HTTP,
// calls a tool with progress asked for (long calls keep their time-out alive on progress) and
// ends its session. Prints the result as JSON: {"isError": ..., "texts": [...], "progress": [...]}.
//
// usage: node sdk_call_check.mjs http://127.0.0.1:<port> <tool> '<json arguments>'
import { check, connect, run } from './sdk_session.mjs';

async function main() {
  const [url, tool, args] = process.argv.slice(2);
  check(url && tool && args, "usage: node sdk_call_check.mjs <server url> <tool> '<json arguments>'");
  const { client, transport } = await connect(url);
  const progress = [];
  const result = await client.callTool({ name: tool, arguments: JSON.parse(args) }, undefined, {
    onprogress: (p) => progress.push(p.message ?? ''),
    timeout: 120000,
    resetTimeoutOnProgress: true,
  });
  await transport.terminateSession();
  await client.close();
  console.log(
    JSON.stringify({ isError: Boolean(result.isError), texts: result.content.map((c) => c.text), progress }),
  );
}

run('sdk_call_check', main);
