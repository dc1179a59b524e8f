import type { QueryClient } from '@tanstack/react-query';
import { assetApi } from '../bridge/api/asset';
import { episodeApi } from '../bridge/api/episode';
import { errorMessage } from '../bridge/errorMessage';
import { resumeKeptWrites, sendKeptWrite, type ResumedWrite } from '../bridge/pendingWrites';
import { TEXT_CHANGED, TYPED_TEXT_WRITES, typedFieldsSent } from '../bridge/textCommands';
import { asRejection } from '../bridge/transport';
import { t } from '../i18n/useT';
import { forgetKept, keptTexts, type KeptKind } from '../screens/shared/keptTexts';
import { assetRecord, episodeRecord } from '../screens/shared/recordNames';
import { requestTextChoice } from '../stores/textChoice';
import { showToast } from '../stores/toast';

/*
 * The saves the director pressed while the server did not answer, whose page then went (the
 * address a restarted server printed, opened in the same tab; a reload): this tab's next page
 * sends them and tells what became of each press. The store decides as for any save: a text
 * that moved since its typing began is asked about, here, where no editor of it may be open;
 * one the director has saved anew on this page keeps that later save, without a question.
 */

type Row = Record<string, unknown>;

/** How the questions about a write's moved texts read its record and name it. */
interface Asking {
  kind: KeptKind;
  read: (id: string) => Promise<Row>;
  record: (stored: Row) => string;
}

const asking = <R extends object>(kind: KeptKind, read: (id: string) => Promise<R>, record: (stored: R) => string): Asking => ({
  kind,
  read: read as (id: string) => Promise<Row>,
  record: record as (stored: Row) => string,
});

/** The writes whose moved texts are asked about; any other refused is told as stored elsewhere. */
const ASKING: Readonly<Record<string, Asking>> = {
  asset_update: asking('asset', assetApi.assetGet, assetRecord),
  episode_update: asking('episode', episodeApi.episodeGet, episodeRecord),
};

const textOf = (value: unknown) => (typeof value === 'string' ? value : '');

/** The texts the write sends over a base the store has moved from, to a text other than the one sent. */
function movedTexts(patch: Row, basedOn: Row, stored: Row): string[] {
  return Object.keys(basedOn).filter(
    (key) =>
      typeof patch[key] === 'string' && typeof basedOn[key] === 'string' && ![basedOn[key], patch[key]].includes(textOf(stored[key])),
  );
}

/** The director declined the typing for the stored text: the copies kept of it go too. */
function forgetDeclined(kind: KeptKind, id: string, field: string, text: string): void {
  for (const entry of keptTexts(kind, id, field)) if (entry.text === text) forgetKept(entry);
}

/**
 * The write refused for moved texts, asked about: the same write over the texts the questions
 * showed where the director kept theirs, without those where they kept the stored one; null when
 * nothing is to be written (each kept the stored text, a question was closed, or the refusal
 * names no text the page can show).
 */
async function answered(name: string, args: Row): Promise<Row | null> {
  const how = ASKING[name];
  const id = String(args.id);
  const stored = how && (await how.read(id).catch(() => undefined));
  const patch = { ...(args.patch as Row) };
  const basedOn = { ...((args.basedOn as Row | undefined) ?? {}) };
  const moved = stored ? movedTexts(patch, basedOn, stored) : [];
  if (!how || !stored || moved.length === 0) {
    showToast(t('textChoice.storedElsewhere'), 'warning');
    return null;
  }
  const record = how.record(stored);
  const declined: string[] = [];
  for (const key of moved) {
    const field = t(`limits.fields.${key}`);
    const choice = await requestTextChoice({ record, field, mine: textOf(patch[key]), stored: textOf(stored[key]) });
    if (choice === null) {
      // As in the editor: a closed question writes nothing, and the typing stays kept.
      showToast(t('textChoice.undecided', { values: { field: t('textChoice.subject', { values: { record, field } }) } }), 'warning');
      return null;
    }
    if (choice === 'mine') basedOn[key] = textOf(stored[key]);
    else {
      forgetDeclined(how.kind, id, key, textOf(patch[key]));
      declined.push(key);
    }
  }
  return declined.length === 0 ? { ...args, basedOn } : withoutFields(name, { ...args, basedOn }, declined);
}

/**
 * The write without the typed fields named (by their top-level names): only its other typed
 * fields go, with their bases; what it worked out from those left out (an episode's status) goes
 * with them. Null when no typed field is left.
 */
function withoutFields(name: string, args: Row, fields: readonly string[]): Row | null {
  const patch = args.patch as Row;
  const basedOn = (args.basedOn as Row | undefined) ?? {};
  const typed = new Set(TYPED_TEXT_WRITES[name].map((field) => field.split('.')[0]));
  const kept = Object.keys(patch).filter((key) => typed.has(key) && !fields.includes(key));
  if (kept.length === 0) return null;
  const only = (row: Row) => Object.fromEntries(kept.filter((key) => key in row).map((key) => [key, row[key]]));
  return { ...args, patch: only(patch), basedOn: only(basedOn) };
}

/**
 * The write refused where the director has saved some of its fields anew on this page: that later
 * save stands, and the write goes again without them (a refusal of the rest is asked about then);
 * null when it sends nothing else.
 */
function givenWay(name: string, args: Row, rewritten: readonly string[]): Row | null {
  showToast(t('heldSaves.superseded'), 'info');
  // A member of an object field given way takes the object's other members with it: members the
  // write worked out together (a voice and its name) must not be split.
  const fields = rewritten.map((field) => field.split('.')[0]);
  return withoutFields(name, args, fields);
}

/** Follows one write to its end, asking where the store refused it for a moved text. */
async function settle(write: ResumedWrite, args: Row, answer: Promise<unknown>, client: QueryClient): Promise<void> {
  try {
    await answer;
    void client.invalidateQueries();
    showToast(t('heldSaves.stored'), 'success');
  } catch (failure) {
    if (asRejection(failure).code !== TEXT_CHANGED) {
      showToast(t('heldSaves.notRun', { values: { reason: errorMessage(failure) } }), 'error');
      return;
    }
    const rewritten = typedFieldsSent(write.name, args.patch).filter(write.rewritten);
    const again = rewritten.length > 0 ? givenWay(write.name, args, rewritten) : await answered(write.name, args);
    if (again) await settle(write, again, sendKeptWrite({ name: write.name, args: again }), client);
  }
}

/** Sends the saves this tab's last page held as it went; every view shows what is stored once each is. */
export function resumeHeldSaves(client: QueryClient): void {
  for (const write of resumeKeptWrites()) void settle(write, write.args, write.answer, client);
}
