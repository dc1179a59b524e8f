import { transport, type EventHandler } from './transport';

// The desktop shell's facilities, over whichever transport the page runs on. Under
// `velmora serve` the native side answers dialogs too; only window handling needs a window.

const facility = <R = unknown>(name: string, args: object = {}) => transport.call(`__shell/${name}`, args) as Promise<R>;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** What the update server offers, as the native updater reports it. */
export interface UpdateOffer {
  version: string;
  notes?: string | null;
  date?: string | null;
}

export type DropEvent = { type: 'enter' | 'over' | 'leave' } | { type: 'drop'; paths: string[] };

/** The chosen path, a list when several files were allowed, null when cancelled. */
export const openDialog = (options: OpenDialogOptions) => facility<string | string[] | null>('dialog_open', options);

export const saveDialog = (options: SaveDialogOptions) => facility<string | null>('dialog_save', options);

export const showMessage = (message: string, options: MessageOptions = {}) => facility<null>('dialog_message', { message, ...options });

/** The asking form: true only when the user chose the OK label. */
export const askDialog = (message: string, options: MessageOptions = {}) => facility<boolean>('dialog_ask', { message, ...options });

export const downloadsDir = () => facility<string>('downloads_dir');

export const revealInFileManager = (path: string) => facility<null>('reveal', { path });

export const openUrl = (url: string) => facility<null>('open_url', { url });

export const appVersion = () => facility<string>('app_version');

export const checkUpdate = () => facility<UpdateOffer | null>('update_check');

export const installUpdate = () => facility<null>('update_install');

export const restartApp = () => facility<null>('restart');

/** Window handling exists only in the desktop window; the browser tab has nothing to move. */
export const startWindowDrag = () => (transport.desktop ? facility<null>('window_drag') : Promise.resolve(null));

export const toggleMaximize = () => (transport.desktop ? facility<null>('window_toggle_maximize') : Promise.resolve(null));

/** Every payload of the event, in order; resolves with the unsubscribe function. */
export const listen = (event: string, handler: EventHandler) => transport.listen(event, handler);

export const localFileUrl = (absolutePath: string) => transport.localFileUrl(absolutePath);

type DragEventName = 'dragenter' | 'dragover' | 'dragleave' | 'drop';

/**
 * Files dragged over the window: enter, over and leave come from the page's own drag events,
 * the drop (with the dropped paths) from the native side's "file_drop" event.
 */
export async function onFileDrop(handler: (event: DropEvent) => void): Promise<() => void> {
  const fromPage = (type: 'enter' | 'over' | 'leave') => (e: DragEvent) => {
    if (!e.dataTransfer?.types.includes('Files')) return;
    e.preventDefault();
    handler({ type });
  };
  const listeners: [DragEventName, (e: DragEvent) => void][] = [
    ['dragenter', fromPage('enter')],
    ['dragover', fromPage('over')],
    ['dragleave', fromPage('leave')],
    ['drop', (e) => e.preventDefault()],
  ];
  for (const [type, listener] of listeners) window.addEventListener(type, listener);
  const unlisten = await listen('file_drop', (payload) => {
    const paths = (payload as { paths?: unknown } | null)?.paths;
    handler({ type: 'drop', paths: Array.isArray(paths) ? paths.map(String) : [] });
  });
  return () => {
    for (const [type, listener] of listeners) window.removeEventListener(type, listener);
    unlisten();
  };
}
