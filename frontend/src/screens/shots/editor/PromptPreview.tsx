import { useState } from 'react';
import type { ComposedPrompt } from '../../../bridge/api/shot';
import { useT } from '../../../i18n/useT';
import { showToast } from '../../../stores/toast';
import { useSettledPress } from '../../../ui';
import { LongTextArea } from './LongTextArea';
import { previewSegments, promptToCopy, referenceSummary, segmentClass } from '../promptPreviewModel';

interface PromptPreviewProps {
  composed: ComposedPrompt | undefined;
  override: string | null;
  onOverride: (text: string | null) => void;
}

/**
 * The prompt the shot would be generated with, by segment, or the user's one-off override. Long
 * segments show their start until the whole prompt is asked for; Copy always takes all of it.
 */
export function PromptPreview({ composed, override, onOverride }: PromptPreviewProps) {
  const t = useT();
  const refs = referenceSummary(composed);
  const overriding = override !== null;
  const [whole, setWhole] = useState(false);
  const preview = previewSegments(composed?.segments ?? [], whole);
  const small = 'rounded-md border px-2 py-0.5 text-[11px]';
  const overrideButton = useSettledPress<HTMLButtonElement>(overriding ? 'restore' : 'override');

  // Only a text the clipboard took counts as copied (a page without a clipboard rejects too).
  const copy = () =>
    Promise.resolve(promptToCopy(override, composed))
      .then((text) => navigator.clipboard.writeText(text))
      .then(
        () => showToast(t('shots.copied'), 'success'),
        () => showToast(t('errors.unknown'), 'error'),
      );

  return (
    <div data-prompt-preview className="rounded-xl border border-accent/60 bg-card p-4">
      <div className="flex items-center gap-2">
        <span className="text-[12px] font-bold text-accent">{t('shots.promptPreview')}</span>
        <button type="button" onClick={() => void copy()} className={`ml-auto border-line-btn text-t2 hover:text-t1 ${small}`}>
          {t('common.copy')}
        </button>
        <button
          type="button"
          {...overrideButton}
          onClick={() => onOverride(overriding ? null : (composed?.text ?? ''))}
          className={`${small} ${overriding ? 'border-accent text-accent' : 'border-line-btn text-t2 hover:text-t1'}`}
        >
          {t(overriding ? 'shots.restoreAuto' : 'shots.override')}
        </button>
      </div>
      {overriding ? (
        <div className="mt-3">
          <LongTextArea data-prompt-override rows={6} value={override} onChange={(e) => onOverride(e.target.value)} />
          <div className="mt-1 text-[11px] text-err">{t('shots.overrideWarn')}</div>
        </div>
      ) : (
        <div data-prompt-segments className="mt-3 flex flex-col gap-1 text-[12.5px] leading-relaxed">
          {preview.shown.length > 0 ? (
            preview.shown.map((segment, i) => (
              <div key={i} data-segment={segment.kind} className={`[overflow-wrap:anywhere] ${segmentClass(segment.kind)}`}>
                {segment.text}
              </div>
            ))
          ) : (
            <div className="text-t4">{t('shots.actionPlaceholder')}</div>
          )}
          {preview.cut && (
            <button
              type="button"
              aria-expanded={whole}
              onClick={() => setWhole((now) => !now)}
              className="self-start text-[11.5px] text-accent hover:underline"
            >
              {t(whole ? 'shots.promptStart' : 'shots.promptWhole')}
            </button>
          )}
        </div>
      )}
      <div className="mt-3 text-[11px] text-t3">
        {t('shots.refAssembly')} ·{' '}
        <span data-ref-count className={refs.truncated ? 'text-err' : ''}>
          {t('shots.refCount', { values: { n: refs.n, limit: refs.limit } })}
        </span>
        {refs.truncated && <span className="ml-2 text-err">{t('shots.truncatedWarn', { values: { names: refs.truncated } })}</span>}
      </div>
    </div>
  );
}
