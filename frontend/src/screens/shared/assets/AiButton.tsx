import { Sparkles } from 'lucide-react';
import { useT } from '../../../i18n/useT';
import { Button, type ButtonVariant } from '../../../ui';

export interface AiButtonProps {
  label: string;
  /** The AI call runs: the button waits and says so. */
  busy: boolean;
  onClick: () => void;
  disabled?: boolean;
  title?: string;
  variant: ButtonVariant;
  iconSize: number;
  className: string;
}

/** A button that asks the AI to write a text for the user. */
export function AiButton({ label, busy, onClick, disabled, title, variant, iconSize, className }: AiButtonProps) {
  const t = useT();
  return (
    <Button variant={variant} title={title} disabled={busy || disabled} onClick={onClick} className={`flex items-center ${className}`}>
      <Sparkles size={iconSize} aria-hidden />
      {busy ? t('ai.thinking') : label}
    </Button>
  );
}
