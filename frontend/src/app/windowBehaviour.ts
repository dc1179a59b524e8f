import { startWindowDrag, toggleMaximize } from '../bridge/shell';

const EDITABLE = 'input, textarea, [contenteditable=true]';

/** The system menu only where text is edited; none of the program's own anywhere. */
function onContextMenu(e: MouseEvent): void {
  const target = e.target as Element | null;
  if (!target?.closest?.(EDITABLE)) e.preventDefault();
}

/** A primary press directly on a drag region moves the window; a double press toggles maximised. */
function onMouseDown(e: MouseEvent): void {
  if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute('data-drag-region')) return;
  if (e.detail === 2) void toggleMaximize().catch(() => undefined);
  else void startWindowDrag().catch(() => undefined);
}

/** Installed by the UI shell for the life of the page; returns the removal. */
export function installWindowBehaviour(): () => void {
  document.addEventListener('contextmenu', onContextMenu);
  document.addEventListener('mousedown', onMouseDown);
  return () => {
    document.removeEventListener('contextmenu', onContextMenu);
    document.removeEventListener('mousedown', onMouseDown);
  };
}
