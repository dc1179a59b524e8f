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
    gender: genderOf(extra),
    voiceId: text(extra.voice_id),
    avatar: text(extra.avatar),
  };
}

/** Sets a member to a value, or removes it when the value is gone. */
function put(extra: Extra, key: string, value: string | number | undefined) {
  if (value !== undefined) extra[key] = value;
  else delete extra[key];
}

/**
 * A character's details after the changes the user made, over `current`, the extra as stored
 * right before the save: every member the user did not change stays as stored, written by
 * whoever wrote it (another window, an image set, a member not shown here). An invalid age is
 * not a change. Undefined when no detail changed.
 */
function changedExtra(current: Extra, changed: Partial<EditorFields>, voices: VoiceCatalogue | undefined): Extra | undefined {
  const extra: Extra = { ...current };
  let touched = false;
  if (changed.gender !== undefined) {
    extra.gender = changed.gender;
    touched = true;
  }
  if (changed.ageText !== undefined) {
    const age = typedAge(changed.ageText);
    if (age.kind !== 'invalid') {
      put(extra, 'age', age.kind === 'valid' ? age.value : undefined);
      touched = true;
    }
  }
  if (changed.voiceId !== undefined) {
    put(extra, 'voice_id', changed.voiceId || undefined);
    // A name the list does not know yet is dropped with the voice it named.
    put(extra, 'voice_name', changed.voiceId ? voiceName(changed.voiceId, voices) : undefined);
    touched = true;
  }
  if (changed.avatar !== undefined) {
    put(extra, 'avatar', changed.avatar || undefined);
    touched = true;
  }
  return touched ? extra : undefined;
}

/** Whether a save must read the stored extra first: a character detail changed. */
export function changesExtra(changed: Partial<EditorFields>): boolean {
  return (['gender', 'ageText', 'voiceId', 'avatar'] as const).some((key) => changed[key] !== undefined);
}

/**
 * What a save sends: only what the user changed since the fields were loaded (an emptied
 * English name as ""; a changed description or persona makes a new version), and a
 * character's changed details merged into `currentExtra`, the extra stored right before the
 * save.
 */
export function editorPatch(
  kind: string,
  changed: Partial<EditorFields>,
  currentExtra: Extra,
  voices: VoiceCatalogue | undefined,
): AssetUpdate {
  const patch: AssetUpdate = {};
  if (changed.name !== undefined) patch.name = changed.name;
  if (changed.nameEn !== undefined) patch.name_en = changed.nameEn;
  if (changed.desc !== undefined) patch.desc_prompt = changed.desc;
  if (changed.persona !== undefined) patch.persona_prompt = changed.persona;
  const extra = kind === 'character' ? changedExtra(currentExtra, changed, voices) : undefined;
  if (extra) patch.extra = extra;
  return patch;
}
