import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { aiApi } from '../../bridge/api/ai';
import { projectApi } from '../../bridge/api/project';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { emptyForm, projectInput, type NewProjectForm } from './newProjectModel';
import { useStyles } from './useStyles';

/**
 * The new-project dialog's state and actions. The values belong to the home page: they
 * survive closing the dialog and start afresh when the page is shown anew.
 */
export function useNewProject() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [form, setForm] = useState<NewProjectForm>(emptyForm);
  const { styles, syncing } = useStyles(open);

  const refine = useCommand(aiApi.aiSuggestProject, {
    errorKey: 'ai.suggestFailed',
    codeKeys: { E_QUOTA: 'ai.llmLimit' },
    onSuccess: (candidates) => {
      const logline = candidates[0]?.logline;
      if (logline) setForm((f) => ({ ...f, logline }));
    },
  });

  const create = useCommand(projectApi.projectCreate, {
    successKey: 'projects.created',
    successValues: (project) => ({ title: project.title }),
    invalidate: [queryKeys.projects()],
    singleFlight: true,
    onSuccess: (project) => {
      setOpen(false);
      navigate(`/p/${project.id}`);
    },
  });

  return {
    open,
    show: () => setOpen(true),
    close: () => setOpen(false),
    form,
    update: (change: (form: NewProjectForm) => NewProjectForm) => setForm(change),
    styles,
    syncing,
    refineLogline: () => void refine.run(form.logline, form.genre ?? undefined),
    refining: refine.pending,
    createProject: () => void create.run(projectInput(form, styles)),
    creating: create.pending,
  };
}

export type NewProject = ReturnType<typeof useNewProject>;
