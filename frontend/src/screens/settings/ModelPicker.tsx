import type { AiModel } from '../../bridge/api/settings';
import { useT } from '../../i18n/useT';
import { Field, ToggleChip } from '../../ui';
import { isChosenModel } from './settingsModel';

export interface ModelPickerProps<M extends AiModel> {
  label: string;
  models: readonly M[];
  setting: string | undefined;
  onChoose: (model: M) => void;
}

export function ModelPicker<M extends AiModel>({ label, models, setting, onChoose }: ModelPickerProps<M>) {
  const t = useT();
  return (
    <Field group label={label}>
      <div className="flex flex-wrap gap-2">
        {models.map((model) => (
          <ToggleChip
            key={model.id}
            variant="tinted"
            selected={isChosenModel(model, setting)}
            title={model.id}
            onClick={() => onChoose(model)}
          >
            {model.name}
            {model.is_default && <span className="ml-1.5 text-[10px] text-t4">{t('settings.modelDefault')}</span>}
          </ToggleChip>
        ))}
      </div>
    </Field>
  );
}
