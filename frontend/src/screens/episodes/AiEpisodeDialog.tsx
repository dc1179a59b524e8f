import { useState } from 'react';
import { useT } from '../../i18n/useT';
import { Button, Dialog, Field, TextArea } from '../../ui';

export interface AiEpisodeDialogProps {
  /** The editor's logline, the dialog's starting text. */
  logline: string;
  onClose: () => void;
  prevRecap: { pending: boolean; run: () => Promise<string | undefined> };
  /** Writes the draft; resolves true once it is stored. */
  generate: (logline: string, storySoFar: string) => Promise<boolean>;
  generating: boolean;
}

/** Drafts title and script with the language model from the story so far and a logline. */
export function AiEpisodeDialog({ logline: startLogline, onClose, prevRecap, generate, generating }: AiEpisodeDialogProps) {
  const t = useT();
  const [storySoFar, setStorySoFar] = useState('');
  const [logline, setLogline] = useState(startLogline);

  const fillRecap = async () => {
    const recap = await prevRecap.run();
    if (recap !== undefined) setStorySoFar(recap);
  };
  const submit = async () => {
    if (await generate(logline, storySoFar)) onClose();
  };

  return (
    <Dialog closeLabel={t('common.close')} open onClose={generating ? () => undefined : onClose} title={t('ai.createEpisode')} width={560}>
      <div className="flex flex-col gap-4">
        <div>
          <div className="mb-1.5 flex items-center justify-between">
            <span id="ai-episode-recap" className="text-[12.5px] font-bold text-accent">
              {t('episodes.recap')}
            </span>
            <Button variant="ghost" className="px-2 py-1 text-[12px]" disabled={prevRecap.pending} onClick={() => void fillRecap()}>
              {prevRecap.pending ? t('ai.thinking') : t('ai.autoPrevRecap')}
            </Button>
          </div>
          <TextArea
            aria-labelledby="ai-episode-recap"
            rows={4}
            value={storySoFar}
            placeholder={t('ai.prevRecapPlaceholder')}
            onChange={(e) => setStorySoFar(e.target.value)}
          />
        </div>
        <Field label={t('episodes.logline')}>
          <TextArea rows={4} value={logline} placeholder={t('ai.loglinePlaceholder')} onChange={(e) => setLogline(e.target.value)} />
        </Field>
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <Button variant="secondary" disabled={generating} onClick={onClose}>
          {t('common.cancel')}
        </Button>
        <Button disabled={generating} onClick={() => void submit()}>
          {generating ? t('ai.writing') : t('ai.oneClickGen')}
        </Button>
      </div>
    </Dialog>
  );
}
