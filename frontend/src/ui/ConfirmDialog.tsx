import { Button } from './Button';
import { Dialog } from './Dialog';

export interface ConfirmDialogProps {
  title: string;
  /** Line breaks are kept. */
  message: string;
  confirmText: string;
  cancelText: string;
  closeText: string;
  danger?: boolean;
  /** Which question this is, while it is on top (see Dialog). */
  question?: string;
  /** Cancel and the close button answer false, the confirming button true. */
  onRespond: (answer: boolean) => void;
}

export function ConfirmDialog({ title, message, confirmText, cancelText, closeText, danger, question, onRespond }: ConfirmDialogProps) {
  return (
    <Dialog open title={title} closeLabel={closeText} width={440} question={question} onClose={() => onRespond(false)}>
      <p className="whitespace-pre-line text-[13px] leading-relaxed text-t2">{message}</p>
      <div className="mt-5 flex justify-end gap-2">
        <Button variant="secondary" onClick={() => onRespond(false)}>
          {cancelText}
        </Button>
        <Button variant={danger ? 'danger' : 'primary'} onClick={() => onRespond(true)}>
          {confirmText}
        </Button>
      </div>
    </Dialog>
  );
}
