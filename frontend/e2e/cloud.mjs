// The stand-in cloud's test controls (velmora-devcloud --test-controls; devcloud/README.md):
// accounts, credits, mailed codes, scripted language-model replies, job plans, payments and
// injected faults, each one HTTP call at the stand-in's origin.

/** A client for the stand-in at `base` (its origin, "http://127.0.0.1:<port>"). */
export function standIn(base) {
  async function control(method, path, body) {
    const reply = await fetch(`${base}${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await reply.text();
    if (reply.status !== 200) throw new Error(`stand-in ${method} ${path} answered ${reply.status}: ${text}`);
    return JSON.parse(text);
  }
  const post = (path, body = {}) => control('POST', path, body);
  const get = (path) => control('GET', path);

  return {
    base,
    /** The value of the app's "server_base_url" that reaches this stand-in. */
    apiBase: `${base}/api`,
    post,
    get,
    /** A new account made directly in the stand-in; `credits` sets its balance. */
    createUser: ({ email, password, nickname, credits }) => post('/__dev/users', { email, password, nickname, credits }),
    setCredits: (email, credits) => post('/__dev/credits', { email, set: credits }),
    addCredits: (email, credits) => post('/__dev/credits', { email, add: credits }),
    /** The last password-reset code "mailed" to the address. */
    async mailedCode(email) {
      const { mails = [] } = await get('/__dev/outbox');
      const mail = mails.filter((m) => m.email === email).at(-1);
      if (!mail) throw new Error(`the stand-in mailed no code to ${email}`);
      return String(mail.code);
    },
    /** Replies the language model gives next, in order: {content} | {status, body} | {raw} | {drop: true}. */
    queueLlmReplies: (...replies) => post('/__dev/llm/replies', { replies }),
    /** The default plan of new generation jobs, e.g. {timing: 'manual'} keeps them running. */
    configureJobs: (plan) => post('/__dev/jobs/config', plan),
    queueJobOutcomes: (...outcomes) => post('/__dev/jobs/outcomes', { outcomes }),
    jobs: async () => (await get('/__dev/jobs')).items,
    /** The payment notification of a pending order. */
    payOrder: (orderId) => post('/__dev/orders/paid', { order_id: orderId }),
    /** Fault rules ({method, path, status, body, drop, delay_ms, times, ...}); answers their ids. */
    inject: (...rules) => post('/__dev/inject', { rules }),
    clearFaults: () => post('/__dev/inject/clear'),
    journal: async (after = 0) => (await get(`/__dev/journal?after=${after}`)).entries,
    reset: () => post('/__dev/reset'),
  };
}
