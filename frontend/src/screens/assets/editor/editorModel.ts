import type { Asset, AssetUpdate } from '../../../bridge/api/asset';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { genderOf, parseExtra, storedAge, typedAge, type Extra, type Gender } from '../assetModel';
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

/** Sets the members that have a value and leaves out the others (never null), keeping the unknown ones. */
function characterExtra(stored: Extra, fields: EditorFields, voices: VoiceCatalogue | undefined): Extra {
  const extra: Extra = { ...stored, gender: fields.gender };
  const optional = {
    age: typedAge(fields.ageText),
    voice_id: fields.voiceId || undefined,
    voice_name: fields.voiceId ? voiceName(fields.voiceId, voices) : undefined,
    avatar: fields.avatar || undefined,
  };
  for (const [key, value] of Object.entries(optional)) {
    if (value === undefined) delete extra[key];
    else extra[key] = value;
  }
  return extra;
}

/**
 * What a save sends: names in place (an emptied English name as ""), the description and persona
 * only when either changed (which makes a new version), and a character's details in extra.
 */
export function editorPatch(asset: Asset, fields: EditorFields, voices: VoiceCatalogue | undefined): AssetUpdate {
  const patch: AssetUpdate = { name: fields.name, name_en: fields.nameEn };
  if (fields.desc !== asset.desc_prompt || fields.persona !== (asset.persona_prompt ?? '')) {
    patch.desc_prompt = fields.desc;
    patch.persona_prompt = fields.persona;
  }
  if (asset.kind === 'character') patch.extra = characterExtra(parseExtra(asset.extra), fields, voices);
  return patch;
}

/** The count in an in-use refusal's detail ("referenced by 3 shots", or the bare number); 0 when none. */
export function inUseCount(detail: unknown): number {
  const match = /\d+/.exec(String(detail ?? ''));
  return match ? Number(match[0]) : 0;
}
