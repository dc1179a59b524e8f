// Drives a serving `velmora` over plain HTTP the way the page does: the token is traded for the
// session cookie and the page's key (in the fragment of the address the trade leads to), then
// POST /ipc/<command> carries both.

/** The cookie and the page's key that trading `token` gives. */
export async function tradeToken(appOrigin, token) {
  const response = await fetch(`${appOrigin}/?token=${encodeURIComponent(token)}`, { redirect: 'manual' });
  const cookie = (response.headers.get('set-cookie') ?? '').split(';')[0];
  const key = /^\/#velmora-key=([0-9a-f]+)$/.exec(response.headers.get('location') ?? '')?.[1];
  // The cookie's name carries the port: each program's session lives beside the others'.
  if (!cookie.startsWith(`velmora_session_${new URL(appOrigin).port}=`) || !key) throw new Error(`no session from ${appOrigin} (status ${response.status})`);
  return { cookie, key };
}

export async function openIpc(appOrigin, token) {
  const { cookie, key } = await tradeToken(appOrigin, token);
  return async function invoke(command, args = {}) {
    const reply = await fetch(`${appOrigin}/ipc/${command}`, {
      method: 'POST',
      headers: { Cookie: cookie, 'X-Velmora-Ipc': key, 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
    const text = await reply.text();
    if (reply.status === 200) return text === '' ? null : JSON.parse(text);
    throw new Error(`${command} answered ${reply.status}: ${text}`);
  };
}
