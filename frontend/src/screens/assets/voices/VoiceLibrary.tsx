import { useQueryClient } from '@tanstack/react-query';
import { errorMessage } from '../../../bridge/errorMessage';
import { useVoices } from '../../../bridge/hooks';
import { queryKeys } from '../../../bridge/queryKeys';
import { useT } from '../../../i18n/useT';
import { Spinner } from '../../../ui';
import { ClonePanel } from './ClonePanel';
import { VoiceCard } from './VoiceCard';
import { cardVoices, type CardVoice } from './voiceModel';

/** The voice tab of the assets page: cloning, then the user's cloned voices, then the presets. */
export function VoiceLibrary({ projectId }: { projectId: string }) {
  const t = useT();
  const client = useQueryClient();
  const voices = useVoices();
  const refresh = () => void client.invalidateQueries({ queryKey: queryKeys.voices() });

  if (voices.isError) {
    return (
      <div data-voice-error className="flex h-40 items-center justify-center rounded-xl border border-line text-[13px] text-t3">
        {errorMessage(voices.error, 'voice.notConfigured')}
      </div>
    );
  }
  if (!voices.data) {
    return (
      <div className="flex h-40 items-center justify-center text-t3">
        <Spinner />
      </div>
    );
  }
  const { cloned, presets } = cardVoices(voices.data);
  return (
    <div className="flex flex-col gap-5">
      <ClonePanel onCloned={refresh} />
      {cloned.length > 0 && <VoiceSection title={t('voice.cloned')} voices={cloned} projectId={projectId} onBound={refresh} />}
      <VoiceSection title={t('voice.presets')} voices={presets} projectId={projectId} onBound={refresh} />
    </div>
  );
}

function VoiceSection({
  title,
  voices,
  projectId,
  onBound,
}: {
  title: string;
  voices: CardVoice[];
  projectId: string;
  onBound: () => void;
}) {
  return (
    <section>
      <h3 className="mb-2 text-[13px] font-bold text-t2">{title}</h3>
      <div className="grid grid-cols-[repeat(auto-fill,minmax(300px,1fr))] gap-3">
        {voices.map((voice) => (
          <VoiceCard key={voice.id} voice={voice} projectId={projectId} onBound={onBound} />
        ))}
      </div>
    </section>
  );
}
