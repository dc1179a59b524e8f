// One tool call by an outside agent: the public TypeScript SDK connects over streamable HTTP,
// calls a tool with progress asked for (long calls keep their time-out alive on progress) and
// ends its session. Prints the result as JSON: {"isError": ..., "texts": [...], "progress": [...]}.
// With "silent" the call asks for no progress and waits up to 15 minutes for its answer, over the
// SDK's default fetch and so its idle limit of 300 s.
//
// usage: node sdk_call_check.mjs http://127.0.0.1:<port> <tool> '<json arguments>' [silent]
import { check, connect, run } from './sdk_session.mjs';

async function main() {
  const [url, tool, args, mode] = process.argv.slice(2);
  check(url && tool && args, "usage: node sdk_call_check.mjs <server url> <tool> '<json arguments>' [silent]");
  const { client, transport } = await connect(url);
  const progress = [];
  const options =
    mode === 'silent'
      ? { timeout: 900000 }
      : { onprogress: (p) => progress.push(p.message ?? ''), timeout: 120000, resetTimeoutOnProgress: true };
  const result = await client.callTool({ name: tool, arguments: JSON.parse(args) }, undefined, options);
  await transport.terminateSession();
  await client.close();
  console.log(
    JSON.stringify({ isError: Boolean(result.isError), texts: result.content.map((c) => c.text), progress }),
  );
}

run('sdk_call_check', main);
