// The render dialog's pure parts: the output file's name and path, the size estimate and the
// progress shown from "export_progress".

/** Characters no file name may hold on the desktops the app runs on. */
const RESERVED = /[/\\:*?"<>|]/g;
const CONTROL = /\p{Cc}/gu;
const MAX_TITLE_CHARS = 80;
const FALLBACK_TITLE = 'export';

const two = (n: number) => String(n).padStart(2, '0');

/** The local date and time as YYYYMMDD_HHMMSS. */
export function exportStamp(at: Date): string {
  const date = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`;
  return `${date}_${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
}

/**
 * "<title>_<stamp>.mp4": reserved characters become "_", control characters go, and at most 80
 * characters of the title stay; a title that leaves nothing (or none) gives "export".
 */
export function exportFileName(title: string | null | undefined, at: Date): string {
  const cleaned = (title ?? '').replace(CONTROL, '').replace(RESERVED, '_').trim();
  const cut = Array.from(cleaned).slice(0, MAX_TITLE_CHARS).join('').trimEnd();
  return `${cut || FALLBACK_TITLE}_${exportStamp(at)}.mp4`;
}

/** The folder (trailing slashes dropped) joined with the file name. */
export function exportDestPath(folder: string, fileName: string): string {
  return `${folder.replace(/\/+$/, '')}/${fileName}`;
}

export type ExportHeight = 720 | 1080;

/** The rendered file's expected size in MB, at least 1. */
export function renderEstimateMb(length: number, height: ExportHeight): number {
  const perSecond = height === 1080 ? 0.56 : 0.25;
  return Math.max(1, Math.round(length * perSecond));
}

/** The progress bar's percentage from an "export_progress" payload; null for anything but a number. */
export function progressFromEvent(payload: unknown): number | null {
  if (typeof payload !== 'number' || !Number.isFinite(payload)) return null;
  return Math.min(100, Math.max(0, Math.round(payload)));
}
