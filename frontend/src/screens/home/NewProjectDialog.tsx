import { Sparkles } from 'lucide-react';
import { useT } from '../../i18n/useT';
import { Button, Dialog, Field, Input, TextArea } from '../../ui';
import { AspectField } from './AspectField';
import { GenreField } from './GenreField';
import { canCreate, canRefineLogline } from './newProjectModel';
import { StyleGrid } from './StyleGrid';
import type { NewProject } from './useNewProject';

/** Title, genre, logline (with the AI refine), aspect and style of a new production. */
export function NewProjectDialog({ dialog }: { dialog: NewProject }) {
  const t = useT();
  const { form, update } = dialog;
  const loglineEmpty = !canRefineLogline(form);
  return (
    <Dialog closeLabel={t('common.close')} open={dialog.open} onClose={dialog.close} title={t('projects.modalTitle')} width={860}>
      <div className="flex gap-6">
        <div className="flex w-[360px] shrink-0 flex-col gap-4">
          <Field label={t('projects.name')}>
            <Input
              autoFocus
              value={form.title}
              placeholder={t('projects.namePlaceholder')}
              onChange={(e) => {
                const title = e.target.value;
                update((f) => ({ ...f, title }));
              }}
            />
          </Field>
          <GenreField form={form} update={update} />
          <Field
            group
            label={t('projects.logline')}
            hint={
              <button
                type="button"
                disabled={loglineEmpty || dialog.refining}
                title={loglineEmpty ? t('projects.loglineOptNeed') : undefined}
                onClick={dialog.refineLogline}
                className="inline-flex items-center gap-1 text-[11.5px] font-medium text-accent hover:text-accent-hi disabled:cursor-not-allowed disabled:opacity-45"
              >
                <Sparkles size={12} aria-hidden />
                {dialog.refining ? t('ai.thinking') : t('projects.loglineOpt')}
              </button>
            }
          >
            <TextArea
              rows={3}
              aria-label={t('projects.logline')}
              value={form.logline}
              placeholder={t('projects.loglinePlaceholder')}
              onChange={(e) => {
                const logline = e.target.value;
                update((f) => ({ ...f, logline }));
              }}
            />
          </Field>
          <AspectField value={form.aspect} onChange={(aspect) => update((f) => ({ ...f, aspect }))} />
        </div>
        <div className="min-w-0 flex-1">
          <StyleGrid
            styles={dialog.styles}
            selectedId={form.styleId}
            syncing={dialog.syncing}
            onSelect={(styleId) => update((f) => ({ ...f, styleId }))}
          />
        </div>
      </div>
      <div className="mt-6 flex justify-end gap-2">
        <Button variant="secondary" onClick={dialog.close}>
          {t('common.cancel')}
        </Button>
        <Button disabled={!canCreate(form) || dialog.creating} onClick={dialog.createProject}>
          {t('common.create')}
        </Button>
      </div>
    </Dialog>
  );
}
