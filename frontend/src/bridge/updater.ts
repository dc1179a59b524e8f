import { t } from '../i18n/useT';
import { asRejection } from './transport';
import { appVersion, askDialog, checkUpdate, installUpdate as downloadAndInstall, restartApp, showMessage } from './shell';

export interface Update {
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
}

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
  return asRejection(failure).detail;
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

/** Asks whether to download and install the offered version now, with its release notes. */
export function confirmUpdate(update: Update): Promise<boolean> {
  const notes = update.body ? `\n\n${t('settings.updateNotes')}\n${update.body}` : '';
  return askDialog(`${t('settings.updateAsk', { values: { version: update.version } })}${notes}`, {
    title: `${t('brandName')} · ${t('settings.updateTitle')}`,
    kind: 'info',
    okLabel: t('settings.updateNow'),
    cancelLabel: t('settings.updateLater'),
  });
}

/** Tells why installing failed; a message that cannot be shown is dropped. */
export async function reportInstallFailure(failure: unknown): Promise<void> {
  const message = t('settings.updateFailed', { values: { reason: failureText(failure) } });
  await showMessage(message, { title: t('brandName'), kind: 'error' }).catch(() => undefined);
}

/** The interactive check of the settings screen. Never fails; one run at a time. */
export async function checkForUpdates(silent = true): Promise<void> {
  if (checking) return;
  checking = true;
  try {
    const update = await askShell();
    if (!update) {
      if (!silent) await showMessage(t('settings.upToDate'), { title: t('brandName'), kind: 'info' });
      return;
    }
    if (!(await confirmUpdate(update))) return;
    await installUpdate(update);
  } catch (failure) {
    if (!silent) {
      const text = failureText(failure);
      const message = UNREACHABLE.test(text)
        ? t('settings.updateUnreachable')
        : t('settings.updateCheckFailed', { values: { reason: text } });
      await showMessage(message, { title: t('brandName'), kind: 'info' }).catch(() => undefined);
    }
  } finally {
    checking = false;
  }
}
