import type { AssetCreate } from '../../../../bridge/api/asset';
import { typedAge, type Gender } from '../assetModel';
import { MAX_REF_IMAGES } from '../refs/refModel';

export type CreatableKind = 'character' | 'scene' | 'prop';
export type WizardStep = 'basic' | 'look' | 'persona' | 'images' | 'done';

export const stepsOf = (kind: CreatableKind): WizardStep[] =>
  kind === 'character' ? ['basic', 'look', 'persona', 'images', 'done'] : ['basic', 'look', 'images', 'done'];

export interface WizardFields {
  name: string;
  nameEn: string;
  ageText: string;
  gender: Gender;
  desc: string;
  persona: string;
}

export interface PreparedImage {
  /** Bare base64 PNG. */
  dataBase64: string;
  preview: string;
}

/** What creation sends: characters carry age (when typed as a whole number in range) and gender. */
export function createInput(projectId: string, kind: CreatableKind, fields: WizardFields): AssetCreate {
  const input: AssetCreate = { project_id: projectId, kind, name: fields.name, desc_prompt: fields.desc };
  if (fields.nameEn) input.name_en = fields.nameEn;
  if (kind === 'character') {
    if (fields.persona) input.persona_prompt = fields.persona;
    const age = typedAge(fields.ageText);
    input.extra = age.kind === 'valid' ? { age: age.value, gender: fields.gender } : { gender: fields.gender };
  }
  return input;
}

/** Prepared images stay at most nine. */
export const withImage = (images: readonly PreparedImage[], image: PreparedImage) => [...images, image].slice(0, MAX_REF_IMAGES);
