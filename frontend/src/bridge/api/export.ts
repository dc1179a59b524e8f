import { invokeCommand as call } from '../invoke';
import type { PackageExportResult, PackageImportResult } from '../types';

/** Files leaving the system, and project packages. */
export const exportApi = {
  saveTakeFile: (filePath: string, destPath: string) => call<null>('save_take_file', { filePath, destPath }),
  exportFcpxml: (episodeId: string, dir: string) => call<{ exported: number; fcpxml: string }>('export_fcpxml', { episodeId, dir }),
  exportSrt: (episodeId: string, dir: string) => call<{ srt: string; subtitles: number }>('export_srt', { episodeId, dir }),
  projectExportPackage: (projectId: string, destFile: string) =>
    call<PackageExportResult>('project_export_package', { projectId, destFile }),
  projectImportPackage: (srcFile: string) => call<PackageImportResult>('project_import_package', { srcFile }),
};
