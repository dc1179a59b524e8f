import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { Select } from '../../ui';
import { FONT_CHOICES, parseMosaicParams, parseTextParams, withMosaicParams, withTextParams } from './overlayParamsModel';
import { ToolButton } from './ToolButton';

type Change = (id: string, edit: (clip: EditClip) => EditClip) => void;

const FONT_OPTIONS = FONT_CHOICES.map(({ key, label }) => ({ value: key, label }));
const slider = 'w-20 accent-[var(--color-accent)]';

function Labelled({ label, value, children }: { label: string; value: number; children: React.ReactNode }) {
  return (
    <label className="flex items-center gap-1 text-[12px] text-t3">
      {label}
      {children}
      <span className="w-5 font-mono text-[11px] text-t2">{value}</span>
    </label>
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
        className="w-auto px-2 py-1"
      />
      <Labelled label={t('edit.textSize')} value={size}>
        <input
          type="range"
          min={2}
          max={20}
          value={Math.min(20, size)}
          onChange={(e) => set({ size: Number(e.target.value) / 100 })}
          className={slider}
        />
      </Labelled>
      <input
        type="color"
        title={t('edit.textColor')}
        aria-label={t('edit.textColor')}
        value={params.color}
        onChange={(e) => set({ color: e.target.value })}
        className="h-6 w-7 cursor-pointer rounded border border-line-input bg-transparent"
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
      <Labelled label={t('edit.mosaicStrength')} value={strength}>
        <input
          type="range"
          min={3}
          max={40}
          value={strength}
          onChange={(e) => set({ strength: Number(e.target.value) / 100 })}
          className={slider}
        />
      </Labelled>
    </div>
  );
}
