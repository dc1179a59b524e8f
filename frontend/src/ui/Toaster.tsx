import { CircleAlert, CircleCheck, CircleX, Info, type LucideIcon } from 'lucide-react';

interface Look {
  Icon: LucideIcon;
  color: string;
  ring: string;
}

const looks: Record<string, Look> = {
  success: { Icon: CircleCheck, color: '#3fb950', ring: 'rgba(63,185,80,0.35)' },
  warning: { Icon: CircleAlert, color: '#e8a33d', ring: 'rgba(232,163,61,0.35)' },
  info: { Icon: Info, color: '#4d9bf5', ring: 'rgba(77,155,245,0.35)' },
  error: { Icon: CircleX, color: '#f0616d', ring: 'rgba(240,97,109,0.35)' },
};

export interface ToastItem {
  id: number;
  text: string;
  /** "success", "warning", "info" or "error"; any other type looks like "info". */
  type: string;
}

/** The toasts in a centred column, oldest on top; they cannot be clicked away. */
export function Toaster({ toasts }: { toasts: readonly ToastItem[] }) {
  return (
    <div className="pointer-events-none fixed inset-x-0 top-14 z-[100] flex flex-col items-center gap-2">
      {toasts.map((toast) => {
        const { Icon, color, ring } = looks[toast.type] ?? looks.info;
        return (
          <div
            key={toast.id}
            role="status"
            data-toast-type={toast.type}
            className="vm-slide flex items-center gap-2 rounded-full border bg-card-deep px-4 py-2 text-[12.5px] text-t1 shadow-2xl"
            style={{ borderColor: ring }}
          >
            <Icon size={15} color={color} aria-hidden />
            <span>{toast.text}</span>
          </div>
        );
      })}
    </div>
  );
}
