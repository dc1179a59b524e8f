// The render dialog's pure parts: the output file's name and path, the size estimate and the
// progress shown from "export_progress".

import type { RenderStatus } from '../../bridge/types';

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

/** The file name a render writes, from its destination. */
export const fileNameOf = (destPath: string): string => destPath.split('/').pop() ?? destPath;

export type ExportHeight = 720 | 1080;

/** The rendered file's expected size in MB, at least 1. */
export function renderEstimateMb(length: number, height: ExportHeight): number {
  const perSecond = height === 1080 ? 0.56 : 0.25;
  return Math.max(1, Math.round(length * perSecond));
}

const STATES: readonly string[] = ['running', 'succeeded', 'failed'] satisfies RenderStatus['state'][];

const isText = (value: unknown): value is string => typeof value === 'string';

/** The render an "export_progress" payload tells of; null for anything of another shape. */
export function renderStatusFrom(payload: unknown): RenderStatus | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const s = payload as Record<string, unknown>;
  const error = s.error as Record<string, unknown> | null | undefined;
  const errorOk = error === null || (typeof error === 'object' && error !== undefined && isText(error.code) && isText(error.detail));
  const ok =
    isText(s.project_id) &&
    isText(s.run_id) &&
    isText(s.dest_path) &&
    typeof s.percent === 'number' &&
    Number.isFinite(s.percent) &&
    isText(s.state) &&
    STATES.includes(s.state) &&
    errorOk;
  return ok ? (payload as RenderStatus) : null;
}

/** The progress bar's percentage of a render's percent: rounded, from 0 to 100. */
export function shownPercent(percent: number): number {
  return Math.min(100, Math.max(0, Math.round(percent)));
}
