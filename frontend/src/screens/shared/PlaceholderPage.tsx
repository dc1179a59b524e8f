import { useT } from '../../i18n/useT';

/** Stands for a screen that is not built yet, inside its real frame. */
export function PlaceholderPage({ titleKey }: { titleKey: string }) {
  const t = useT();
  return (
    <div className="vm-slide p-8" data-placeholder={titleKey}>
      <h1 className="text-[22px] font-bold">{t(titleKey)}</h1>
    </div>
  );
}
