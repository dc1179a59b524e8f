import type { Asset, AssetUpdate } from '../../../bridge/api/asset';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { genderOf, parseExtra, storedAge, typedAge, type Extra, type Gender } from '../../shared/assets/assetModel';
import { voiceName } from '../voices/voiceModel';

export interface EditorFields {
  name: string;
  nameEn: string;
  desc: string;
  persona: string;
  ageText: string;
  gender: Gender;
  voiceId: string;
  avatar: string;
}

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
    gender: genderOf(extra),
    voiceId: text(extra.voice_id),
    avatar: text(extra.avatar),
  };
}

/**
 * The fields after the stored asset changed under the open editor (an AI image set wrote the
 * avatar): what the user has not touched follows the store, what the user typed stays.
 */
export function rebaseFields(fields: EditorFields, opened: EditorFields, stored: EditorFields): EditorFields {
  const next = { ...fields };
  for (const key of Object.keys(fields) as (keyof EditorFields)[]) {
    if (fields[key] === opened[key]) (next as Record<keyof EditorFields, string>)[key] = stored[key];
  }
  return next;
}

/** Sets a member to a value, removes it when the user cleared it, else leaves it as stored. */
function put(extra: Extra, key: string, value: string | number | undefined, cleared: boolean) {
  if (value !== undefined) extra[key] = value;
  else if (cleared) delete extra[key];
}

/**
 * Writes what the user set and removes what the user cleared; a member the user left alone
 * stays as stored, so nothing written meanwhile (or not shown here) is lost.
 */
function characterExtra(stored: Extra, opened: EditorFields, fields: EditorFields, voices: VoiceCatalogue | undefined): Extra {
  const extra: Extra = { ...stored, gender: fields.gender };
  const age = typedAge(fields.ageText);
  const voiceChanged = fields.voiceId !== opened.voiceId;
  put(extra, 'age', age.kind === 'valid' ? age.value : undefined, age.kind === 'empty' && opened.ageText !== '');
  put(extra, 'voice_id', fields.voiceId || undefined, voiceChanged);
  // A name the list does not know yet is kept for the same voice, dropped for another.
  put(extra, 'voice_name', fields.voiceId ? voiceName(fields.voiceId, voices) : undefined, voiceChanged);
  put(extra, 'avatar', fields.avatar || undefined, fields.avatar !== opened.avatar);
  return extra;
}

/**
 * What a save sends: names in place (an emptied English name as ""), the description and persona
 * only when either changed (which makes a new version), and a character's details in extra.
 * `opened` is what the editor showed for `asset`, the record as last stored.
 */
export function editorPatch(asset: Asset, opened: EditorFields, fields: EditorFields, voices: VoiceCatalogue | undefined): AssetUpdate {
  const patch: AssetUpdate = { name: fields.name, name_en: fields.nameEn };
  if (fields.desc !== asset.desc_prompt || fields.persona !== (asset.persona_prompt ?? '')) {
    patch.desc_prompt = fields.desc;
    patch.persona_prompt = fields.persona;
  }
  if (asset.kind === 'character') patch.extra = characterExtra(parseExtra(asset.extra), opened, fields, voices);
  return patch;
}
