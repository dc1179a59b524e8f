import type { VideoModel } from '../../bridge/api/settings';
import { useT } from '../../i18n/useT';
import { Card, Field, ToggleChip } from '../../ui';
import { ConnectionTest } from './ConnectionTest';
import { ModelPicker } from './ModelPicker';
import { currentVideoModel, DEFAULT_RESOLUTION, refLimitOf, resolutionChoices, resolutionLabel } from './settingsModel';
import { useSaveSetting } from './useSaveSetting';
import { useAiModels, useSettings } from '../../bridge/hooks';

/** The AI service: connection test, the three model pickers (signed in) and the default resolution. */
export function AiTab() {
  const t = useT();
  const settings = useSettings().data;
  const models = useAiModels().data;
  const save = useSaveSetting();

  const chooseVideo = (model: VideoModel) => {
    void save.run('model_video', model.id);
    void save.run('video_ref_limit', refLimitOf(model));
  };
  const resolution = settings ? settings.resolution : DEFAULT_RESOLUTION;
  const choices = resolutionChoices(currentVideoModel(models?.video, settings?.model_video));

  return (
    <Card>
      <h2 className="mb-4 text-[15px] font-bold">{t('settings.aiService')}</h2>
      <div className="flex flex-col gap-5">
        <ConnectionTest />
        {models && (
          <>
            <ModelPicker label={t('settings.videoModel')} models={models.video} setting={settings?.model_video} onChoose={chooseVideo} />
            <ModelPicker
              label={t('settings.imageModel')}
              models={models.image}
              setting={settings?.model_image}
              onChoose={(model) => void save.run('model_image', model.id)}
            />
            <ModelPicker
              label={t('settings.llmModel')}
              models={models.llm}
              setting={settings?.model_llm}
              onChoose={(model) => void save.run('model_llm', model.id)}
            />
          </>
        )}
        <Field group label={t('settings.resolution')}>
          <div className="flex flex-wrap gap-2">
            {choices.map((choice) => (
              <ToggleChip
                key={choice}
                variant="tinted"
                selected={resolution === choice}
                onClick={() => void save.run('resolution', choice)}
              >
                {resolutionLabel(choice)}
              </ToggleChip>
            ))}
          </div>
        </Field>
      </div>
    </Card>
  );
}
