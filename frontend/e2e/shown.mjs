// What a page showed, in order: every toast and dialog, recorded by the page itself as it
// appears. A journey marks the moment before its press and waits for what came after it, never
// for a toast an earlier step left on screen (a toast lives for seconds, and on a fast machine
// the next step's press comes well within them). The record keeps what went, too: a toast that
// came and went before the journey looked still counts.

/** In the page: starts the record of this document, once; whatever is on screen already counts as shown before. */
function recordShown() {
  if (window.__shown) return;
  const shown = (window.__shown = { load: Math.random(), entries: [] });
  const marked = new WeakSet();
  const look = () => {
    for (const el of document.querySelectorAll('[role=status], [role=dialog]')) {
      if (marked.has(el)) continue;
      marked.add(el);
      shown.entries.push({
        role: el.getAttribute('role'),
        type: el.getAttribute('data-toast-type'),
        text: el.textContent,
        at: performance.now(),
      });
    }
  };
  new MutationObserver(look).observe(document, { childList: true, subtree: true });
  look();
}

const recording = new WeakSet();

/** A mark of this moment in `page`'s record (started here if need be, and in every document it loads from now on). */
export async function shownMark(page) {
  if (!recording.has(page)) {
    recording.add(page);
    await page.addInitScript(recordShown);
  }
  await page.evaluate(recordShown);
  return page.evaluate(() => ({ load: window.__shown.load, count: window.__shown.entries.length }));
}

/**
 * In the page: what it showed since `mark` (everything, when it has loaded anew since), only
 * what is `role` when given, of the toast type `type`, and reads `wanted` ({part} it contains or
 * a RegExp's {source, flags}). With `first`, the first one's text, false while there is none: a
 * predicate to wait on (the page's policy refuses a script given as text).
 */
function shownInPage({ mark, role, type, wanted, first }) {
  const shown = window.__shown;
  const reads = (text) =>
    !wanted ? true : wanted.part !== undefined ? text.includes(wanted.part) : new RegExp(wanted.source, wanted.flags).test(text);
  const found = (shown?.entries ?? [])
    .slice(shown?.load === mark.load ? mark.count : 0)
    .filter((e) => (!role || e.role === role) && (!type || e.type === type) && reads(e.text));
  return first ? (found[0]?.text ?? false) : found;
}

/** The toasts and dialogs `page` showed since `mark`, in order: {role, type, text, at} each (`at` on the page's clock). */
export const shownSince = (page, mark) => page.evaluate(shownInPage, { mark });

/**
 * Waits for a toast `page` showed since `mark` that reads `text` (contains the string, or
 * matches the RegExp), of the toast type `type` when given; resolves with the toast's text.
 */
export async function toastSince(page, mark, text, { type, timeout }) {
  const wanted = text instanceof RegExp ? { source: text.source, flags: text.flags } : { part: text };
  try {
    const found = await page.waitForFunction(shownInPage, { mark, role: 'status', type, wanted, first: true }, { timeout, polling: 100 });
    return await found.jsonValue();
  } catch (error) {
    const told = (await shownSince(page, mark).catch(() => [])).filter((e) => e.role === 'status').map((e) => e.text);
    // A new error: the reporter prints the stack, which holds the message as it was made.
    throw new Error(`no ${type ? `${type} ` : ''}toast reading ${text} came after the press (toasts since: ${JSON.stringify(told)}): ${error.message}`, {
      cause: error,
    });
  }
}
