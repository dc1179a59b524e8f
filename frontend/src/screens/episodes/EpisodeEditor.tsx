import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { aiApi } from '../../bridge/api/ai';
import type { Asset } from '../../bridge/api/asset';
import type { Episode } from '../../bridge/api/episode';
import { useT } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { Button, Field, Input } from '../../ui';
import { LimitCounter } from '../shared/LimitCounter';
import { ReviewButton } from '../shared/ReviewButton';
import { ReviewDialog } from '../shared/ReviewDialog';
import { useLeaveGuard } from '../shared/useLeaveGuard';
import { AiEpisodeDialog } from './AiEpisodeDialog';
import { AssetBar } from './AssetBar';
import { episodeRecord } from '../shared/recordNames';
import { useFieldDrafts } from '../shared/useFieldDrafts';
import { episodeTexts, highlightNames, shotBoardAddress } from './episodeModel';
import { ScriptEditor, type ScriptEditorHandle } from './ScriptEditor';
import { useEpisodeCommands } from './useEpisodeCommands';

export interface EpisodeEditorProps {
  projectId: string;
  /** The stored episode (a new editor per episode): texts the director has not touched follow it. */
  episode: Episode;
  assets: readonly Asset[];
  onDirtyChange: (dirty: boolean) => void;
}

/** Title and script of one episode, with the language model's draft, review and split at hand. */
export function EpisodeEditor({ projectId, episode, assets, onDirtyChange }: EpisodeEditorProps) {
  const t = useT();
  const navigate = useNavigate();
  const script = useRef<ScriptEditorHandle>(null);
  // Untouched texts follow the stored episode; refreshed lists never overwrite typing.
  // Unsaved texts outlive the page (a closed tab, a restarted server); leaving the editor, which asks, gives them up.
  const drafts = useFieldDrafts(episodeTexts(episode), {
    kind: 'episode',
    id: episode.id,
    record: episodeRecord(episode),
    name: (key) => t(`limits.fields.${key}`),
    keepWhenGone: false,
  });
  const { draft: texts, edit, dirty } = drafts;
  const [dialog, setDialog] = useState<'none' | 'draft' | 'review'>('none');
  const [leaveTo, setLeaveTo] = useState<string | null>(null);

  const commands = useEpisodeCommands(projectId, { episode, drafts });
  useLeaveGuard(dirty, 'episodes.unsavedConfirm');
  useLayoutEffect(() => onDirtyChange(dirty), [dirty, onDirtyChange]);
  useEffect(() => {
    if (leaveTo) navigate(leaveTo);
  }, [leaveTo, navigate]);

  const names = useMemo(() => highlightNames(assets), [assets]);
  const insertName = useCallback((name: string) => script.current?.insertAtCursor(name), []);
  const scriptBlank = texts.script.trim() === '';
  // Ctrl/⌘+S during a save is not dropped: the saves run one after another, the later one
  // storing what was typed since.
  const save = () => void commands.save.run();

  // The review reads the stored script: unsaved edits are stored first.
  const openReview = async () => {
    if (dirty && !(await commands.save.run())) return;
    setDialog('review');
  };
  const split = async () => {
    if (!(await requestConfirm({ title: t('ai.split'), message: t('ai.splitConfirm') }))) return;
    if (await commands.split.run()) setLeaveTo(shotBoardAddress(projectId, episode.id));
  };
  const generate = async (logline: string, storySoFar: string) => (await commands.draft.run(logline, storySoFar)) !== undefined;

  return (
    <div data-episode-editor={episode.id} className="vm-slide flex min-h-0 flex-1 flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="mr-auto min-w-0 truncate text-[17px] font-bold">
          {t('episodes.epNo', { values: { no: episode.no } })}
          {texts.title && ` · ${texts.title}`}
        </h2>
        <Button variant="secondary" dirty={dirty} disabled={commands.save.pending} onClick={save}>
          {t('common.save')}
        </Button>
        <Button variant="secondary" onClick={() => setDialog('draft')}>
          {t('ai.createEpisode')}
        </Button>
        <ReviewButton disabled={scriptBlank || commands.save.pending} onClick={() => void openReview()} />
        <Button disabled={scriptBlank || commands.split.pending} onClick={() => void split()}>
          {commands.split.pending ? t('ai.splitting') : t('ai.split')}
        </Button>
      </div>

      <Field label={t('episodes.title')}>
        <Input value={texts.title} onChange={(e) => edit({ title: e.target.value })} />
        <LimitCounter text={texts.title} field="title" />
      </Field>

      <div className="text-[12px] font-medium text-t3">{t('episodes.script')}</div>
      <AssetBar assets={assets} onInsert={insertName} />
      <ScriptEditor
        ref={script}
        value={texts.script}
        onChange={(next) => edit({ script: next })}
        names={names}
        onSave={save}
        placeholder={t('episodes.scriptPlaceholder')}
        className="min-h-[240px] flex-1"
      />

      {dialog === 'draft' && (
        <AiEpisodeDialog
          logline={texts.logline}
          onClose={() => setDialog('none')}
          prevRecap={commands.prevRecap}
          generate={generate}
          generating={commands.draft.pending}
        />
      )}
      {dialog === 'review' && (
        <ReviewDialog
          onClose={() => setDialog('none')}
          review={() => aiApi.episodeAiReview(episode.id)}
          onApply={(revised) => edit({ script: revised })}
        />
      )}
    </div>
  );
}
