// Another tab of the same browser on the page's session: what a director does with a second tab
// or window of the same server.

/** A tab of its own in the browser of `page` (its cookie and the origin's key), opened on `route` of `origin`. */
export async function anotherTab(page, origin, route) {
  const tab = await page.context().newPage();
  await tab.goto(`${origin}/#${route}`);
  return tab;
}
