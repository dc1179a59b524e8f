import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { Select, Slider } from '../../ui';
import { FONT_CHOICES, parseMosaicParams, parseTextParams, withMosaicParams, withTextParams } from './overlayParamsModel';
import { ToolButton } from './ToolButton';

type Change = (id: string, edit: (clip: EditClip) => EditClip) => void;

const FONT_OPTIONS = FONT_CHOICES.map(({ key, label }) => ({ value: key, label }));

/** A parameter's slider with its value after it. */
function ParamSlider(props: { label: string; min: number; max: number; value: number; shown: number; onChange: (value: number) => void }) {
  return (
    <Slider
      label={props.label}
      min={props.min}
      max={props.max}
      value={props.value}
      onChange={props.onChange}
      readout={<span className="w-5 font-mono text-[11px] text-t2">{props.shown}</span>}
      className="shrink-0 gap-1 whitespace-nowrap text-t3"
      trackClassName="w-20"
    />
  );
}

/** A text clip's content, font, size and colour, written back as its parameters. */
export function TextParamBar({ clip, onChange }: { clip: EditClip; onChange: Change }) {
  const t = useT();
  const params = parseTextParams(clip.text);
  const set = (change: Parameters<typeof withTextParams>[1]) => onChange(clip.id, (c) => ({ ...c, text: withTextParams(c.text, change) }));
  const size = Math.round(params.size * 100);
  return (
    <div data-testid="text-params" className="flex items-center gap-2">
      <input
        value={params.content}
        placeholder={t('edit.textContent')}
        onChange={(e) => set({ content: e.target.value })}
        className="w-32 rounded-md border border-line-input bg-input px-2 py-1 text-[12px] outline-none focus:border-accent"
      />
      <Select
        aria-label={t('edit.textLabel')}
        options={FONT_OPTIONS}
        value={params.font}
        onChange={(font) => set({ font: font as (typeof FONT_CHOICES)[number]['key'] })}
        width="w-auto"
        className="px-2 py-1"
      />
      <ParamSlider
        label={t('edit.textSize')}
        min={2}
        max={20}
        value={Math.min(20, size)}
        shown={size}
        onChange={(value) => set({ size: value / 100 })}
      />
      <input
        type="color"
        title={t('edit.textColor')}
        aria-label={t('edit.textColor')}
        value={params.color}
        onChange={(e) => set({ color: e.target.value })}
        className="h-6 w-7 shrink-0 cursor-pointer rounded border border-line-input bg-transparent"
      />
    </div>
  );
}

/** A mosaic's shape, style and strength. */
export function MosaicParamBar({ clip, onChange }: { clip: EditClip; onChange: Change }) {
  const t = useT();
  const params = parseMosaicParams(clip.text);
  const set = (change: Parameters<typeof withMosaicParams>[1]) =>
    onChange(clip.id, (c) => ({ ...c, text: withMosaicParams(c.text, change) }));
  const strength = Math.round(params.strength * 100);
  return (
    <div data-testid="mosaic-params" className="flex items-center gap-2">
      <ToolButton
        label={t(params.shape === 'circle' ? 'edit.mosaicCircle' : 'edit.mosaicRect')}
        onClick={() => set({ shape: params.shape === 'circle' ? 'rect' : 'circle' })}
      />
      <ToolButton
        label={t(params.style === 'blur' ? 'edit.mosaicBlur' : 'edit.mosaicPixel')}
        onClick={() => set({ style: params.style === 'blur' ? 'pixel' : 'blur' })}
      />
      <ParamSlider
        label={t('edit.mosaicStrength')}
        min={3}
        max={40}
        value={strength}
        shown={strength}
        onChange={(value) => set({ strength: value / 100 })}
      />
    </div>
  );
}
