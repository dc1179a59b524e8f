/**
 * Picking assets for a shot, and the @mentions of them in its action text. Ids and names are
 * matched as literal text: names may hold characters that are special in patterns.
 */

interface MentionedAsset {
  id: string;
  name: string;
}

export function mentionToken(asset: MentionedAsset): string {
  return `@${asset.id} ${asset.name} `;
}

/** The text with the mention in place of [start, end), and the caret right after it. */
export function insertMention(text: string, start: number, end: number, asset: MentionedAsset): { text: string; caret: number } {
  const token = mentionToken(asset);
  return { text: text.slice(0, start) + token + text.slice(end), caret: start + token.length };
}

const isSpace = (char: string | undefined) => char !== undefined && /\s/.test(char);

function skipSpace(text: string, at: number): number {
  while (isSpace(text[at])) at += 1;
  return at;
}

/**
 * The text without any mention of the asset: "@" and its id, with the name when white space and
 * the name follow, and the white space after; white space left at the end is trimmed.
 */
export function removeMentions(text: string, asset: MentionedAsset): string {
  const mark = `@${asset.id}`;
  let kept = '';
  let at = 0;
  for (let found = text.indexOf(mark); found >= 0; found = text.indexOf(mark, at)) {
    kept += text.slice(at, found);
    let end = found + mark.length;
    const name = skipSpace(text, end);
    if (asset.name && name > end && text.startsWith(asset.name, name)) end = name + asset.name.length;
    at = skipSpace(text, end);
  }
  return (kept + text.slice(at)).trimEnd();
}

/**
 * The shot's asset ids after tapping an asset. In a `single` panel (scenes) the tapped scene
 * replaces any picked scene, or leaves none when it was the picked one; elsewhere a tap adds or
 * removes just that asset.
 */
export function togglePick(
  picked: readonly { asset_id: string; kind: string }[],
  tapped: { id: string; kind: string },
  single: boolean,
): string[] {
  const ids = picked.map((entry) => entry.asset_id);
  const wasPicked = ids.includes(tapped.id);
  if (single) {
    const kept = picked.filter((entry) => entry.kind !== 'scene').map((entry) => entry.asset_id);
    return wasPicked ? kept : [...kept, tapped.id];
  }
  return wasPicked ? ids.filter((id) => id !== tapped.id) : [...ids, tapped.id];
}
