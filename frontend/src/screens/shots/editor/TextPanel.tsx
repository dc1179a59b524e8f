import type { RefObject } from 'react';
import { useT } from '../../../i18n/useT';
import { LimitCounter } from '../../shared/LimitCounter';
import { LongTextArea } from './LongTextArea';

const MODES = ['t2v', 'i2v_firstframe', 'multimodal'] as const;

interface TextPanelProps {
  action: string;
  dialogue: string;
  genMode: string;
  actionField: RefObject<HTMLTextAreaElement | null>;
  onAction: (text: string) => void;
  onDialogue: (text: string) => void;
  onActionFocus: (focused: boolean) => void;
  onSaveAction: () => void;
  onSaveDialogue: () => void;
  onMode: (mode: string) => void;
}

/** The shot's action and dialogue (stored when a field is left) and its generation mode. */
export function TextPanel({
  action,
  dialogue,
  genMode,
  actionField,
  onAction,
  onDialogue,
  onActionFocus,
  onSaveAction,
  onSaveDialogue,
  onMode,
}: TextPanelProps) {
  const t = useT();
  const label = 'mb-1 block text-[11px] font-bold tracking-wide text-t3';
  return (
    <div className="flex flex-col gap-3 rounded-xl border border-line bg-card p-4">
      <label>
        <span className={label}>{t('shots.action')}</span>
        <LongTextArea
          ref={actionField}
          data-shot-action
          rows={3}
          value={action}
          placeholder={t('shots.actionPlaceholder')}
          onChange={(e) => onAction(e.target.value)}
          onFocus={() => onActionFocus(true)}
          onBlur={() => {
            onActionFocus(false);
            onSaveAction();
          }}
        />
        <LimitCounter text={action} field="action_prompt" />
      </label>
      <label>
        <span className={label}>{t('shots.dialogue')}</span>
        <LongTextArea data-shot-dialogue rows={2} value={dialogue} onChange={(e) => onDialogue(e.target.value)} onBlur={onSaveDialogue} />
        <LimitCounter text={dialogue} field="dialogue" />
      </label>
      <div className="flex flex-wrap items-center gap-2">
        <span className={`${label} mb-0`}>{t('shots.genMode')}</span>
        {MODES.map((mode) => (
          <button
            key={mode}
            type="button"
            aria-pressed={genMode === mode}
            onClick={() => onMode(mode)}
            className={`rounded-full border px-3 py-1 text-[12px] whitespace-nowrap ${genMode === mode ? 'border-accent bg-accent text-on-accent' : 'border-line-btn text-t2 hover:text-t1'}`}
          >
            {t(`shots.modes.${mode}`)}
          </button>
        ))}
      </div>
    </div>
  );
}
