import { appVersion, askDialog, checkUpdate, installUpdate as downloadAndInstall, restartApp, showMessage } from './shell';

export interface Update {
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
}

export const TITLE = '星澜影坊';
const UNREACHABLE = /release json|fetch|network|404|not found|error sending request/i;

/** undefined: nothing asked yet; null: no update (or the check failed). */
let cache: Update | null | undefined;
let checking = false;

async function askShell(): Promise<Update | null> {
  const offer = await checkUpdate();
  if (!offer) return null;
  const currentVersion = await appVersion().catch(() => '');
  return {
    version: offer.version,
    currentVersion,
    date: offer.date ?? undefined,
    body: offer.notes ?? undefined,
  };
}

export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (failure !== null && typeof failure === 'object' && 'detail' in failure) return String((failure as { detail: unknown }).detail);
  return String(failure);
}

/** The cached result unless forced; every failure counts as no update. Never fails. */
export async function getAvailableUpdate(force = false): Promise<Update | null> {
  if (!force && cache !== undefined) return cache;
  try {
    cache = await askShell();
  } catch {
    cache = null;
  }
  return cache;
}

/** Downloads and installs, then restarts; a failure of either step rejects. */
export async function installUpdate(_update: Update): Promise<void> {
  await downloadAndInstall();
  await restartApp();
}

/** The interactive check of the settings screen. Never fails; one run at a time. */
export async function checkForUpdates(silent = true): Promise<void> {
  if (checking) return;
  checking = true;
  try {
    const update = await askShell();
    if (!update) {
      if (!silent) await showMessage('当前已是最新版本。', { title: TITLE, kind: 'info' });
      return;
    }
    const notes = update.body ? `\n\n更新内容：\n${update.body}` : '';
    const accepted = await askDialog(`发现新版本 v${update.version}，是否现在下载并更新？${notes}`, {
      title: `${TITLE} · 有新版本`,
      kind: 'info',
      okLabel: '立即更新',
      cancelLabel: '稍后',
    });
    if (!accepted) return;
    await installUpdate(update);
  } catch (failure) {
    if (!silent) {
      const text = failureText(failure);
      const message = UNREACHABLE.test(text) ? '暂时无法连接更新服务器，请稍后再试。' : `检查更新失败：${text}`;
      await showMessage(message, { title: TITLE, kind: 'info' }).catch(() => undefined);
    }
  } finally {
    checking = false;
  }
}
