import { CircleCheck } from 'lucide-react';
import { Button } from './Button';

export interface NoticeAction {
  label: string;
  onClick: () => void;
}

/**
 * A card in the window's lower right corner that stays until acted on: a title, a detail (such
 * as a file name) and its actions, the last one the primary.
 */
export function ActionNotice({ title, detail, actions }: { title: string; detail: string; actions: readonly NoticeAction[] }) {
  return (
    <section
      aria-label={title}
      className="vm-slide fixed right-5 bottom-5 z-[90] flex w-80 flex-col gap-2 rounded-xl border border-line bg-card-deep p-4 text-[13px] shadow-2xl"
    >
      <div className="flex items-center gap-2 font-semibold text-ok">
        <CircleCheck size={16} aria-hidden />
        {title}
      </div>
      <div className="truncate text-[12px] text-t3" title={detail}>
        {detail}
      </div>
      <div className="mt-1 flex justify-end gap-2">
        {actions.map((action, i) => (
          <Button key={action.label} variant={i === actions.length - 1 ? 'primary' : 'secondary'} onClick={action.onClick}>
            {action.label}
          </Button>
        ))}
      </div>
    </section>
  );
}
