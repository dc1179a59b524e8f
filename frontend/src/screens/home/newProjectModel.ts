import type { ProjectCreate } from '../../bridge/api/project';
import type { StyleRow } from '../../bridge/api/style';

export const ASPECTS = [
  { ratio: '9:16', width: 24, height: 42, hintKey: 'projects.portrait' },
  { ratio: '16:9', width: 42, height: 24, hintKey: 'projects.landscape' },
  { ratio: '1:1', width: 34, height: 34, hintKey: 'projects.square' },
] as const;

export const CUSTOM_GENRE_MAX = 12;

/** What the new-project dialog holds; it outlives the dialog while the home page is shown. */
export interface NewProjectForm {
  title: string;
  /** A chip's text or the user's own; null for none. */
  genre: string | null;
  /** The custom genre as typed (spaces and all); shown only while the genre is not a chip. */
  customText: string;
  logline: string;
  aspect: string;
  styleId: string | null;
}

export const emptyForm: NewProjectForm = { title: '', genre: null, customText: '', logline: '', aspect: '9:16', styleId: null };

/** A chip toggles: choosing the chosen one clears the genre. */
export function pickGenreChip(form: NewProjectForm, chip: string): NewProjectForm {
  return { ...form, genre: form.genre === chip ? null : chip, customText: '' };
}

/** Typing a genre of one's own: the genre is the trimmed text, none when nothing is left. */
export function typeCustomGenre(form: NewProjectForm, text: string): NewProjectForm {
  return { ...form, genre: text.trim() || null, customText: text };
}

/** The custom input's text: what was typed, and nothing while a chip is chosen. */
export function customGenreShown(form: NewProjectForm, chips: readonly string[]): string {
  return form.genre !== null && chips.includes(form.genre) ? '' : form.customText;
}

export function isCustomGenre(form: NewProjectForm, chips: readonly string[]): boolean {
  return form.genre !== null && !chips.includes(form.genre);
}

export const canCreate = (form: NewProjectForm) => form.title.trim() !== '';

export const canRefineLogline = (form: NewProjectForm) => form.logline.trim() !== '';

/** project_create's input: the title as typed, what is set, and the chosen style's prompt. */
export function projectInput(form: NewProjectForm, styles: readonly StyleRow[]): ProjectCreate {
  const style = styles.find((s) => s.id === form.styleId);
  return {
    title: form.title,
    genre: form.genre ?? undefined,
    logline: form.logline.trim() === '' ? undefined : form.logline,
    aspect_ratio: form.aspect,
    style_prompt: style?.prompt || undefined,
  };
}
