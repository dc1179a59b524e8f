import type { Asset, AssetUpdate } from '../../../bridge/api/asset';
import type { JsonValue } from '../../../bridge/invoke';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { memberBase, memberText, parseExtra, storedAge, typedAge, type Extra } from '../../shared/assets/assetModel';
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
  /**
   * The stored extra as last read, as JSON text; never typed. A detail's field shows a simpler
   * form of what is stored (a stored "29岁" shows as 29), so a save names its base from here.
   */
  storedExtra: string;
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
  storedExtra: 'limits.fields.extra',
};

/** The age field's text: the whole years of the stored age, "" when none can be read. */
function ageShown(extra: Extra): string {
  const age = storedAge(extra);
  return age === undefined ? '' : String(Math.trunc(age));
}

/** The age to send as a base: the typed form of the stored age, whatever its range. */
function ageBase(text: string): JsonValue {
  const trimmed = text.trim();
  return trimmed === '' ? null : Number.isFinite(Number(trimmed)) ? Number(trimmed) : trimmed;
}

type DetailField = 'ageText' | 'gender' | 'voiceId' | 'avatar';

/** Each detail field, the typed member of `extra` it writes, and what it shows of it as stored. */
const DETAILS: readonly {
  field: DetailField;
  member: string;
  shown: (extra: Extra) => string;
  /** The field's text as the store would hold it, where it is no text. */
  asStored?: (text: string) => JsonValue;
}[] = [
  { field: 'ageText', member: 'age', shown: ageShown, asStored: ageBase },
  { field: 'gender', member: 'gender', shown: (extra) => memberText(extra, 'gender') },
  { field: 'voiceId', member: 'voice_id', shown: (extra) => memberText(extra, 'voice_id') },
  { field: 'avatar', member: 'avatar', shown: (extra) => memberText(extra, 'avatar') },
];

/** The fields as the editor opens them. */
export function initialFields(asset: Asset): EditorFields {
  const extra = parseExtra(asset.extra);
  const details = Object.fromEntries(DETAILS.map(({ field, shown }) => [field, shown(extra)])) as Record<DetailField, string>;
  return {
    name: asset.name,
    nameEn: asset.name_en ?? '',
    desc: asset.desc_prompt,
    persona: asset.persona_prompt ?? '',
    ...details,
    storedExtra: JSON.stringify(extra),
  };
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
  const patch = textsOf(changed);
  const extra = kind === 'character' ? extraMembers(changed, voices) : undefined;
  if (extra) patch.extra = extra;
  return patch;
}

type TextField = 'name' | 'nameEn' | 'desc' | 'persona';

/** Each of the record's own texts, and the name the store gives it. */
const TEXTS: readonly (readonly [TextField, 'name' | 'name_en' | 'desc_prompt' | 'persona_prompt'])[] = [
  ['name', 'name'],
  ['nameEn', 'name_en'],
  ['desc', 'desc_prompt'],
  ['persona', 'persona_prompt'],
];

/** The record's own texts among `fields`, by the names the store gives them. */
function textsOf(fields: Partial<EditorFields>): AssetUpdate {
  const texts: AssetUpdate = {};
  for (const [field, stored] of TEXTS) if (fields[field] !== undefined) texts[stored] = fields[field];
  return texts;
}

/**
 * The fields that a write of the asset names (its patch, or the bases it was sent over), as the
 * editor shows them: a detail by what its field shows of the member written.
 */
export function fieldsWritten(written: Record<string, unknown>): Partial<EditorFields> {
  const fields: Partial<EditorFields> = {};
  for (const [field, stored] of TEXTS) {
    const text = written[stored];
    if (typeof text === 'string') fields[field] = text;
  }
  const extra = written.extra;
  if (typeof extra === 'object' && extra !== null && !Array.isArray(extra))
    for (const { field, member, shown } of DETAILS) if (member in extra) fields[field] = shown({ [member]: (extra as Extra)[member] });
  return fields;
}

/**
 * The stored values the typing of `changed` fields began from, in the form the store holds them:
 * a detail's as stored in the extra the page last read (`loaded`), see `memberBase`.
 */
export function editorBases(kind: string, bases: Partial<EditorFields>, loaded: Pick<EditorFields, 'storedExtra'>): AssetUpdate {
  const sent = textsOf(bases);
  if (kind !== 'character') return sent;
  const stored = parseExtra(loaded.storedExtra);
  const extra: Extra = {};
  for (const { field, member, shown, asStored } of DETAILS) {
    const base = bases[field];
    if (base !== undefined) extra[member] = memberBase(stored, member, base, shown, asStored);
  }
  if (Object.keys(extra).length > 0) sent.extra = extra;
  return sent;
}
