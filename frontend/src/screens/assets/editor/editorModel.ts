import type { Asset, AssetUpdate } from '../../../bridge/api/asset';
import type { JsonValue } from '../../../bridge/invoke';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { parseExtra, storedAge, typedAge, type Extra } from '../../shared/assets/assetModel';
import { voiceName } from '../voices/voiceModel';

export interface EditorFields {
  name: string;
  nameEn: string;
  desc: string;
  persona: string;
  ageText: string;
  /** As stored ("" for none); shown as 男 unless it is 女. */
  gender: string;
  voiceId: string;
  avatar: string;
}

/** The translation key naming each field, where a question must name it. */
export const FIELD_NAMES: Readonly<Record<keyof EditorFields, string>> = {
  name: 'limits.fields.name',
  nameEn: 'limits.fields.name_en',
  desc: 'limits.fields.desc_prompt',
  persona: 'limits.fields.persona_prompt',
  ageText: 'wizard.age',
  gender: 'wizard.gender',
  voiceId: 'assets.voice',
  avatar: 'assets.avatarLabel',
};

/** The fields as the editor opens them. */
export function initialFields(asset: Asset): EditorFields {
  const extra = parseExtra(asset.extra);
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    name: asset.name,
    nameEn: asset.name_en ?? '',
    desc: asset.desc_prompt,
    persona: asset.persona_prompt ?? '',
    ageText: String(storedAge(extra) ?? ''),
    gender: text(extra.gender),
    voiceId: text(extra.voice_id),
    avatar: text(extra.avatar),
  };
}

/** The age to send as a base: the typed form of the stored age, whatever its range. */
function ageBase(text: string): JsonValue {
  const trimmed = text.trim();
  return trimmed === '' ? null : Number.isFinite(Number(trimmed)) ? Number(trimmed) : trimmed;
}

/**
 * The members of `extra` that the changed details write, each alone: the store merges them into
 * the extra as stored at the write, so a member written elsewhere meanwhile stays. A removed
 * detail is sent as null. An invalid age is not a change. Undefined when no detail changed.
 */
function extraMembers(changed: Partial<EditorFields>, voices: VoiceCatalogue | undefined): Extra | undefined {
  const extra: Extra = {};
  if (changed.gender !== undefined) extra.gender = changed.gender || null;
  if (changed.ageText !== undefined) {
    const age = typedAge(changed.ageText);
    if (age.kind !== 'invalid') extra.age = age.kind === 'valid' ? age.value : null;
  }
  if (changed.voiceId !== undefined) {
    extra.voice_id = changed.voiceId || null;
    // A name the list does not know yet is dropped with the voice it named.
    extra.voice_name = (changed.voiceId && voiceName(changed.voiceId, voices)) || null;
  }
  if (changed.avatar !== undefined) extra.avatar = changed.avatar || null;
  return Object.keys(extra).length > 0 ? extra : undefined;
}

/**
 * What a save sends: only what the user changed since the fields were loaded (an emptied
 * English name as ""; a changed description or persona makes a new version), and a character's
 * changed details as the members of `extra` they write.
 */
export function editorPatch(kind: string, changed: Partial<EditorFields>, voices: VoiceCatalogue | undefined): AssetUpdate {
  const patch: AssetUpdate = {};
  if (changed.name !== undefined) patch.name = changed.name;
  if (changed.nameEn !== undefined) patch.name_en = changed.nameEn;
  if (changed.desc !== undefined) patch.desc_prompt = changed.desc;
  if (changed.persona !== undefined) patch.persona_prompt = changed.persona;
  const extra = kind === 'character' ? extraMembers(changed, voices) : undefined;
  if (extra) patch.extra = extra;
  return patch;
}

/**
 * The stored values the typing of `changed` fields began from, in the form the store holds them:
 * a detail stored as nothing is null, a stored age of any range its number.
 */
export function editorBases(kind: string, bases: Partial<EditorFields>, voices: VoiceCatalogue | undefined): AssetUpdate {
  const sent = editorPatch(kind, bases, voices);
  if (kind === 'character' && bases.ageText !== undefined)
    sent.extra = { ...(sent.extra as Extra | undefined), age: ageBase(bases.ageText) };
  return sent;
}
