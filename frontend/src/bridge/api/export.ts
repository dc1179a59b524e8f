import { invokeCommand as call } from '../invoke';

export interface PackageExportResult {
  media_files: number;
  path: string;
}

export interface PackageImportResult {
  media_files: number;
  project_id: string;
  title: string;
}

export interface ExportResult {
  exported: number;
  skipped: number;
}

export interface FcpxmlExport {
  exported: number;
  /** The written file's path. */
  fcpxml: string;
}

export interface SrtExport {
  /** The written file's path. */
  srt: string;
  subtitles: number;
}

/** Files leaving the system, and project packages. */
export const exportApi = {
  saveTakeFile: (filePath: string, destPath: string) => call<null>('save_take_file', { filePath, destPath }),
  exportTakes: (episodeId: string, dir: string) => call<ExportResult>('export_takes', { episodeId, dir }),
  exportFcpxml: (episodeId: string, dir: string) => call<FcpxmlExport>('export_fcpxml', { episodeId, dir }),
  exportSrt: (episodeId: string, dir: string) => call<SrtExport>('export_srt', { episodeId, dir }),
  projectExportPackage: (projectId: string, destFile: string) =>
    call<PackageExportResult>('project_export_package', { projectId, destFile }),
  projectImportPackage: (srcFile: string) => call<PackageImportResult>('project_import_package', { srcFile }),
};
