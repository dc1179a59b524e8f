import { useRef, useState } from 'react';
import { aiApi } from '../../../bridge/api/ai';
import type { ShotDTO } from '../../../bridge/api/shot';
import { useAssets, useMediaReady } from '../../../bridge/hooks';
import { useT } from '../../../i18n/useT';
import { Button } from '../../../ui';
import { productionCode } from '../../shared/productionCode';
import { ReviewButton } from '../../shared/ReviewButton';
import { ReviewDialog } from '../../shared/ReviewDialog';
import { creditEstimate, durationLimit, estimateShotDuration } from '../generationModel';
import { referenceSummary } from '../promptPreviewModel';
import { isGenerating } from '../shotBoardModel';
import { useDebouncedValue } from '../useDebouncedValue';
import { useAiModels, useSettings } from '../../../bridge/hooks';
import { composeInputs, useComposedPrompt, useVideoEstimate, type ComposeInputs } from '../useShotQueries';
import { AssetPicker } from './AssetPicker';
import { ContinueOption } from './ContinueOption';
import { DurationRow } from './DurationRow';
import { PromptPreview } from './PromptPreview';
import { TakeList } from './TakeList';
import { TextPanel } from './TextPanel';
import { useAssetTaps } from './useAssetTaps';
import { useGenerateShot } from './useGenerateShot';
import { useShotTexts } from './useShotTexts';
import { useShotWrites } from './useShotWrites';
import { readableRows } from '../../../bridge/api/listRow';

/** Writes that land together (a mention stores text and picks) re-compose the preview once. */
const COMPOSE_SETTLE_MS = 250;
const sameInputs = (a: ComposeInputs, b: ComposeInputs) => JSON.stringify(a) === JSON.stringify(b);

interface ShotEditorProps {
  projectId: string;
  shot: ShotDTO;
  previousShotId: string | undefined;
  onDelete: (shot: ShotDTO) => void;
  deleting: boolean;
}

/**
 * One shot's editor. It is made afresh for every selected shot: its override, duration and
 * options start from the stored shot then; its texts follow the stored shot where untouched,
 * and a refetch never overwrites typing.
 */
export function ShotEditor({ projectId, shot, previousShotId, onDelete, deleting }: ShotEditorProps) {
  const t = useT();
  const [override, setOverride] = useState<string | null>(null);
  const [duration, setDuration] = useState(shot.duration_s);
  const [mentionMode, setMentionMode] = useState(false);
  const [continuePrev, setContinuePrev] = useState(false);
  const [reviewing, setReviewing] = useState(false);
  const actionField = useRef<HTMLTextAreaElement>(null);
  const mediaReady = useMediaReady();
  const assets = readableRows(useAssets(projectId).data ?? []);
  const writes = useShotWrites(shot);
  const texts = useShotTexts(shot, writes);
  const { action_prompt: action, dialogue } = texts.texts;
  const stored = useDebouncedValue(composeInputs(shot), COMPOSE_SETTLE_MS, sameInputs);
  const composed = useComposedPrompt(shot.id, stored).data;
  const limit = durationLimit(useSettings().data, useAiModels().data);
  const estimate = creditEstimate(useVideoEstimate(duration).data);
  const { generate, pending } = useGenerateShot(shot);
  const generating = isGenerating(shot.last_task_status);
  const refs = referenceSummary(composed);
  const tap = useAssetTaps({ shot, action, setAction: (text) => texts.replace('action_prompt', text), actionField, mentionMode, writes });

  const storeDuration = (seconds: number) => {
    if (seconds !== shot.duration_s) void writes.update({ duration_s: seconds });
  };

  return (
    <div data-shot-editor={shot.id} className="vm-slide flex flex-col gap-4">
      <header className="flex flex-wrap items-baseline gap-3">
        <span className="font-mono text-[26px] font-bold">{productionCode('C', shot.shot_no)}</span>
        <span className="text-[13px] text-t3">
          {productionCode('S', shot.scene_no)} · {duration}s
        </span>
        <ReviewButton className="ml-auto" onClick={() => setReviewing(true)} />
        <Button variant="danger" className="whitespace-nowrap" disabled={deleting} onClick={() => onDelete(shot)}>
          {t('shots.delete')}
        </Button>
      </header>

      <div className="flex flex-wrap gap-x-4 gap-y-1 text-[11.5px] text-t3">
        <span>{t(mentionMode ? 'shots.tapToMention' : 'shots.tapToToggle')}</span>
        {continuePrev ? (
          <span className="text-info">{t('shots.refFirstFrame')}</span>
        ) : (
          <span>{t('shots.refMax4', { values: { n: refs.n, limit: refs.limit } })}</span>
        )}
      </div>

      <AssetPicker
        assets={assets}
        pickedIds={shot.assets.map((entry) => entry.asset_id)}
        mentionMode={mentionMode}
        mediaReady={mediaReady}
        onTap={tap}
      />

      <TextPanel
        action={action}
        dialogue={dialogue}
        genMode={shot.gen_mode}
        actionField={actionField}
        onAction={(text) => texts.edit({ action_prompt: text })}
        onDialogue={(text) => texts.edit({ dialogue: text })}
        onActionFocus={setMentionMode}
        onSaveAction={() => void texts.store('action_prompt')}
        onSaveDialogue={() => void texts.store('dialogue')}
        onMode={(mode) => mode !== shot.gen_mode && void writes.update({ gen_mode: mode })}
      />

      <PromptPreview composed={composed} override={override} onOverride={setOverride} />

      {previousShotId && <ContinueOption on={continuePrev} onToggle={() => setContinuePrev((on) => !on)} />}

      <DurationRow
        duration={duration}
        limit={limit}
        credits={estimate.credits}
        generating={generating}
        disabled={pending || generating || estimate.insufficient}
        onChange={setDuration}
        onCommit={() => storeDuration(duration)}
        onEstimate={() => {
          const seconds = estimateShotDuration(dialogue, action, limit);
          setDuration(seconds);
          storeDuration(seconds);
        }}
        onGenerate={() => void generate({ duration, override, previousShotId: continuePrev ? previousShotId : undefined })}
      />
      {estimate.insufficient && (
        <div className="text-center text-[11.5px] text-err">{t('shots.insufficient', { values: { balance: estimate.balance ?? 0 } })}</div>
      )}

      <TakeList shot={shot} mediaReady={mediaReady} />

      {reviewing && (
        <ReviewDialog
          onClose={() => setReviewing(false)}
          review={() => aiApi.shotAiReview(shot.id)}
          appliedKey="review.appliedStored"
          onApply={(revised) => {
            // The review's revision replaces the action and is stored at once, as a blur would.
            void texts.replace('action_prompt', revised);
          }}
        />
      )}
    </div>
  );
}
