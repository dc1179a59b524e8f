import { useT, useTList } from '../../i18n/useT';
import { Field } from '../../ui';
import { CUSTOM_GENRE_MAX, customGenreShown, isCustomGenre, pickGenreChip, typeCustomGenre, type NewProjectForm } from './newProjectModel';

export interface GenreFieldProps {
  form: NewProjectForm;
  update: (change: (form: NewProjectForm) => NewProjectForm) => void;
}

/** One genre at a time: a chip of the list, or one of the user's own. */
export function GenreField({ form, update }: GenreFieldProps) {
  const t = useT();
  const chips = useTList('projects.genres');
  const custom = isCustomGenre(form, chips);
  return (
    <Field label={t('projects.genre')} group>
      <div className="flex flex-wrap gap-1.5">
        {chips.map((chip) => {
          const chosen = form.genre === chip;
          return (
            <button
              key={chip}
              type="button"
              aria-pressed={chosen}
              onClick={() => update((f) => pickGenreChip(f, chip))}
              className={`rounded-full border px-2.5 py-1 text-[12px] transition-colors ${
                chosen ? 'border-accent bg-accent text-on-accent' : 'border-line-btn text-t2 hover:border-t4 hover:text-t1'
              }`}
            >
              {chip}
            </button>
          );
        })}
        <input
          type="text"
          value={customGenreShown(form, chips)}
          maxLength={CUSTOM_GENRE_MAX}
          placeholder={t('projects.genreCustom')}
          aria-label={t('projects.genreCustom')}
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          onChange={(e) => {
            const text = e.target.value;
            update((f) => typeCustomGenre(f, text));
          }}
          className={`w-[96px] rounded-full border bg-input px-2.5 py-1 text-[12px] text-t1 outline-none placeholder:text-t4 focus:border-accent ${
            custom ? 'border-accent' : 'border-line-input'
          }`}
        />
      </div>
    </Field>
  );
}
