import type { Asset } from '../../../bridge/api/asset';
import type { JsonValue } from '../../../bridge/invoke';
import { parseRefImages } from '../../../bridge/media';

export const ASSET_TABS = ['character', 'scene', 'prop', 'voice'] as const;
export type AssetTab = (typeof ASSET_TABS)[number];

export type Extra = Record<string, JsonValue>;

/** An asset's extra object; empty for null, empty, unparsable or non-object text. */
export function parseExtra(text: string | null | undefined): Extra {
  try {
    const value: unknown = JSON.parse(text ?? '');
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Extra) : {};
  } catch {
    return {};
  }
}

/** The character's avatar, else the primary reference image, else the first one. */
export function displayImage(asset: Pick<Asset, 'extra' | 'ref_images'>): string | undefined {
  const avatar = parseExtra(asset.extra).avatar;
  if (typeof avatar === 'string' && avatar) return avatar;
  const list = parseRefImages(asset.ref_images);
  return (list.find((entry) => entry.primary === true) ?? list[0])?.path;
}

/** A stable hue per id, so each card keeps its colours from run to run. */
export function cardGradient(id: string): string {
  let h = 0;
  for (const c of id) h = (h * 31 + c.charCodeAt(0)) % 360;
  return `linear-gradient(135deg, hsl(${h} 18% 24%), hsl(${(h + 40) % 360} 16% 14%))`;
}

/** A member of the extra as a text field shows it: "" for one stored as anything but text. */
export const memberText = (extra: Extra, member: string): string => {
  const value = extra[member];
  return typeof value === 'string' ? value : '';
};

/**
 * The base a write of a typed member of the extra names, from `base`, the field's text its typing
 * began from: the member exactly as stored in `loaded` (the extra as last read, in any form a
 * package or an agent stored it, null for none) where the field shows that; else the page has
 * seen the store move since, and the base is `base` as stored (`asStored`), which the store no
 * longer holds: it refuses, and the director is asked.
 */
export function memberBase(
  loaded: Extra,
  member: string,
  base: string,
  shown: (extra: Extra) => string,
  asStored: (text: string) => JsonValue = (text) => text || null,
): JsonValue {
  return base === shown(loaded) ? (loaded[member] ?? null) : asStored(base);
}

/** The stored age: a number, or the integer that a text begins with. */
export function storedAge(extra: Extra): number | undefined {
  const age = extra.age;
  const value = typeof age === 'number' ? age : parseInt(String(age ?? ''), 10);
  return Number.isFinite(value) ? value : undefined;
}

/** The age to show: the stored age when it is above 0. */
export function shownAge(extra: Extra): number | undefined {
  const age = storedAge(extra);
  return age !== undefined && age > 0 ? age : undefined;
}

export const MAX_AGE = 200;

/** What was typed as an age: nothing, a whole number within 0 to 200, or something a save must refuse. */
export type TypedAge = { kind: 'empty' } | { kind: 'valid'; value: number } | { kind: 'invalid' };

export function typedAge(text: string): TypedAge {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'empty' };
  if (!/^\d+$/.test(trimmed)) return { kind: 'invalid' };
  const value = Number(trimmed);
  return value <= MAX_AGE ? { kind: 'valid', value } : { kind: 'invalid' };
}

export const isAgeInvalid = (text: string) => typedAge(text).kind === 'invalid';

export type Gender = '男' | '女';

/** The gender shown for a stored one: 女 when it is 女, else 男. */
export const genderOf = (extra: { gender?: JsonValue }): Gender => (extra.gender === '女' ? '女' : '男');

/** A voice's gender text names a female voice. */
export const isFemaleGender = (gender: string) => gender.toLowerCase().includes('female') || gender.includes('女');

export const KIND_BADGE: Record<string, 'accent' | 'info' | 'prop'> = { character: 'accent', scene: 'info', prop: 'prop', voice: 'info' };

/** The texts after an AI suggestion: the description always, the persona only when one came back. */
export function withSuggestion<F extends { desc: string; persona: string }>(
  fields: F,
  reply: { desc_prompt: string; persona_prompt?: string },
): F {
  const persona = typeof reply.persona_prompt === 'string' && reply.persona_prompt ? reply.persona_prompt : fields.persona;
  return { ...fields, desc: reply.desc_prompt, persona };
}
