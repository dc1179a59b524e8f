import type { ReactNode } from 'react';

/** Where a menu opens: its top left corner, or its top right one for a right-aligned menu. */
export interface MenuPlace {
  x: number;
  y: number;
  alignRight?: boolean;
}

/** A context menu at the pointer, kept clear of the window's right and bottom edges. */
export function atPointer(x: number, y: number): MenuPlace {
  return { x: Math.min(x, window.innerWidth - 150), y: Math.min(y, window.innerHeight - 200) };
}

/** A small menu hanging below the element that opened it. */
export function below(anchor: Element, alignRight = false): MenuPlace {
  const rect = anchor.getBoundingClientRect();
  return alignRight ? { x: window.innerWidth - rect.right, y: rect.bottom + 4, alignRight } : { x: rect.left, y: rect.bottom + 4 };
}

export interface FloatingMenuProps {
  place: MenuPlace;
  onClose: () => void;
  width?: number;
  children: ReactNode;
}

/** A menu over the page; a transparent layer under it closes it on any click or right click outside. */
export function FloatingMenu({ place, onClose, width = 132, children }: FloatingMenuProps) {
  return (
    <>
      <div
        className="fixed inset-0 z-40"
        onClick={onClose}
        onContextMenu={(e) => {
          e.preventDefault();
          onClose();
        }}
      />
      <div
        role="menu"
        className="vm-slide fixed z-50 rounded-xl border border-line bg-card p-1 shadow-2xl shadow-black/50"
        style={{ top: place.y, minWidth: width, ...(place.alignRight ? { right: place.x } : { left: place.x }) }}
      >
        {children}
      </div>
    </>
  );
}

export interface MenuItemProps {
  onClick: () => void;
  danger?: boolean;
  active?: boolean;
  hint?: ReactNode;
  children: ReactNode;
}

export function MenuItem({ onClick, danger, active, hint, children }: MenuItemProps) {
  const tone = danger ? 'text-err hover:bg-err/10' : active ? 'text-accent hover:bg-navsel' : 'text-t1 hover:bg-navsel';
  return (
    <button type="button" role="menuitem" onClick={onClick} className={`block w-full rounded-lg px-3 py-1.5 text-left text-[13px] ${tone}`}>
      {children}
      {hint && <span className="mt-0.5 block text-[11px] text-t4">{hint}</span>}
    </button>
  );
}
