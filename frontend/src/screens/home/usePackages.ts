import { exportApi } from '../../bridge/api/export';
import type { Project } from '../../bridge/api/project';
import { queryKeys } from '../../bridge/queryKeys';
import { openDialog, saveDialog } from '../../bridge/shell';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { showToast } from '../../stores/toast';
import { packageFileName } from './homeModel';

const PACKAGE_FILTER = { name: 'Velmora Package', extensions: ['vmpkg'] };

/** Saves the project as a package where the user chooses; null when the panel is cancelled. */
async function exportPackage(project: Pick<Project, 'id' | 'title'>) {
  const destFile = await saveDialog({ defaultPath: packageFileName(project.title), filters: [PACKAGE_FILTER] });
  return destFile ? exportApi.projectExportPackage(project.id, destFile) : null;
}

/** Imports the package the user chooses; null when the panel is cancelled. */
async function importPackage() {
  const chosen = await openDialog({ filters: [PACKAGE_FILTER] });
  const srcFile = Array.isArray(chosen) ? chosen[0] : chosen;
  return srcFile ? exportApi.projectImportPackage(srcFile) : null;
}

export const useExportPackage = () =>
  useCommand(exportPackage, {
    onSuccess: (result) => result && showToast(t('pkg.exported', { values: { count: result.media_files } }), 'success'),
  });

/** The imported project comes first in the reloaded list; the page stays where it is. */
export const useImportPackage = () =>
  useCommand(importPackage, {
    invalidate: (result) => (result ? [queryKeys.projects()] : []),
    onSuccess: (result) =>
      result && showToast(t('pkg.imported', { values: { title: result.title, count: result.media_files } }), 'success'),
  });
