// An agent's session across a renewal of the account's sign-in: the public TypeScript SDK calls
// a tool that reaches the cloud service, the stand-in then refuses every access token it issued
// so far (as when they expire), and the same session calls again. Prints a JSON summary of both
// answers; exits non-zero when either is an error.
//
// usage: node sdk_renewal_check.mjs http://127.0.0.1:<server port> <stand-in origin> <account e-mail>
import { check, connect, run } from './sdk_session.mjs';

async function voices(client) {
  const result = await client.callTool({ name: 'list_voices', arguments: {} }, undefined, { timeout: 120000 });
  return { isError: Boolean(result.isError), text: result.content.map((c) => c.text).join('\n') };
}

async function main() {
  const [url, cloud, email] = process.argv.slice(2);
  check(url && cloud && email, 'usage: node sdk_renewal_check.mjs <server url> <stand-in origin> <e-mail>');
  const { client, transport } = await connect(url);

  const before = await voices(client);
  const expired = await fetch(`${cloud}/__dev/tokens/expire`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email }),
  });
  check(expired.ok, `the stand-in did not expire the tokens: HTTP ${expired.status}`);
  const after = await voices(client);

  await transport.terminateSession();
  await client.close();
  console.log(JSON.stringify({ before, after }));
  check(!before.isError, `the call before the expiry failed: ${before.text}`);
  check(!after.isError, `the call after the expiry failed: ${after.text}`);
}

run('sdk_renewal_check', main);
