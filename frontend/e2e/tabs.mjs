// Another tab of the same browser on the page's session: what a director does with a second tab
// or window of the same server.

/** A tab of its own on the session of `page` (its key, kept per tab), opened on `route` of `origin`. */
export async function anotherTab(page, origin, route) {
  const key = await page.evaluate(() => sessionStorage.getItem('velmora-key'));
  const tab = await page.context().newPage();
  await tab.addInitScript((k) => sessionStorage.setItem('velmora-key', k), key);
  await tab.goto(`${origin}/#${route}`);
  return tab;
}
