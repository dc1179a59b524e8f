// Drives a serving `velmora` over plain HTTP the way the page does: token → cookie, then
// POST /ipc/<command> with the custom header.

export async function openIpc(appOrigin, token) {
  const response = await fetch(`${appOrigin}/?token=${encodeURIComponent(token)}`, { redirect: 'manual' });
  const cookie = (response.headers.get('set-cookie') ?? '').split(';')[0];
  if (!cookie.startsWith('velmora_session=')) throw new Error(`no session cookie from ${appOrigin} (status ${response.status})`);
  return async function invoke(command, args = {}) {
    const reply = await fetch(`${appOrigin}/ipc/${command}`, {
      method: 'POST',
      headers: { Cookie: cookie, 'X-Velmora-Ipc': '1', 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
    const text = await reply.text();
    if (reply.status === 200) return text === '' ? null : JSON.parse(text);
    throw new Error(`${command} answered ${reply.status}: ${text}`);
  };
}
