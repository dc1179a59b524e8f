/**
 * How much of a stored text a card or a one-line summary draws: more than any of them shows
 * within its clamp, and little enough that laying it out costs nothing. A stored text can be a
 * whole script; breaking a megabyte into lines only to hide all but two froze screens for
 * seconds.
 */
export const SUMMARY_CHARS = 400;

/**
 * How much of a stored text a panel of many lines draws (a preview, a field not being edited):
 * dozens of lines, laid out in a millisecond or two, where a whole pasted scene takes the page's
 * thread for a good part of a second, and again whenever a font it needs arrives.
 */
export const PASSAGE_CHARS = 1000;

/** The start of a long text, marked with "…" where it was cut; a shorter text as it is (none: ""). */
export function boundedText(text: string | null | undefined, limit = SUMMARY_CHARS): string {
  if (!text) return '';
  if (text.length <= limit) return text;
  // A cut between the halves of a surrogate pair would draw half a character.
  const high = text.charCodeAt(limit - 1);
  const end = high >= 0xd800 && high <= 0xdbff ? limit - 1 : limit;
  return `${text.slice(0, end)}…`;
}
