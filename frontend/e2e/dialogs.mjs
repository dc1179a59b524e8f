// Native dialogs and the Downloads directory, answered inside the test: the page asks the
// shell for them at "/ipc/__shell/<facility>" (src/bridge/shell.ts), and the browser route
// answers in place of the native side, the way the shell would. The product carries nothing
// for this.

const FACILITIES = ['dialog_open', 'dialog_save', 'dialog_message', 'dialog_ask', 'downloads_dir'];

// What a person who dismisses each dialog gives back.
const DISMISSED = { dialog_open: null, dialog_save: null, dialog_message: null, dialog_ask: false };

/** A scripted answer that rejects the call as the shell does, with a plain text. */
export const refusal = (text) => ({ refusal: text });

/**
 * Answers the dialogs of `target` (a page or a browser context). Answers queued with
 * `answer` (or the shorthands) are given in order per facility; a dialog with none queued
 * is dismissed. Every call is kept in `calls` as {facility, args}.
 */
export async function answerDialogs(target, { downloadsDir = '/tmp' } = {}) {
  const queued = new Map(FACILITIES.map((f) => [f, []]));
  const calls = [];
  const pattern = new RegExp(`/ipc/__shell/(${FACILITIES.join('|')})$`);
  await target.route(pattern, async (route) => {
    const facility = pattern.exec(new URL(route.request().url()).pathname)[1];
    const args = route.request().postDataJSON() ?? {};
    calls.push({ facility, args });
    let answer = queued.get(facility).length > 0 ? queued.get(facility).shift() : DISMISSED[facility];
    if (facility === 'downloads_dir' && answer === undefined) answer = downloadsDir;
    if (typeof answer === 'function') answer = await answer(args);
    if (answer && typeof answer === 'object' && 'refusal' in answer) {
      return route.fulfill({ status: 400, contentType: 'text/plain; charset=utf-8', body: answer.refusal });
    }
    return route.fulfill({ status: 200, contentType: 'application/json; charset=utf-8', body: JSON.stringify(answer ?? null) });
  });
  const answer = (facility, value) => {
    if (!queued.has(facility)) throw new Error(`no such facility: ${facility}`);
    queued.get(facility).push(value);
  };
  return {
    calls,
    /** The calls of one facility, in order. */
    callsOf: (facility) => calls.filter((c) => c.facility === facility).map((c) => c.args),
    answer,
    /** The open panel chooses this path (a list where several files are allowed). */
    open: (pathOrPaths) => answer('dialog_open', pathOrPaths),
    /** The open panel in its directory form chooses this directory. */
    directory: (path) => answer('dialog_open', path),
    save: (path) => answer('dialog_save', path),
    /** The asking form: true is the OK button. */
    ask: (ok) => answer('dialog_ask', ok),
    acknowledge: () => answer('dialog_message', null),
  };
}
