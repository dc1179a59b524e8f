import { useState } from 'react';
import { Button } from './Button';
import { Dialog } from './Dialog';

export interface TextChoiceTexts {
  title: string;
  message: string;
  mineHeading: string;
  storedHeading: string;
  keepMine: string;
  keepStored: string;
  seeBoth: string;
  close: string;
}

export interface TextChoiceDialogProps {
  texts: TextChoiceTexts;
  mine: string;
  stored: string;
  /** Both texts shown from the start. */
  showBoth?: boolean;
  /** Which question this is, while it is on top (see Dialog). */
  question?: string;
  /** The close button answers null: nothing is decided, nothing is written. */
  onChoose: (choice: 'mine' | 'stored' | null) => void;
}

/** Two texts of one field, the director's and the stored one: which stays. */
export function TextChoiceDialog({ texts, mine, stored, showBoth = false, question, onChoose }: TextChoiceDialogProps) {
  const [both, setBoth] = useState(showBoth);
  const side = (heading: string, text: string, name: string) => (
    <label className="flex min-w-0 flex-1 flex-col gap-1">
      <span className="text-[12px] font-medium text-t3">{heading}</span>
      <textarea
        readOnly
        data-text-choice={name}
        value={text}
        rows={8}
        className="w-full resize-y rounded-lg border border-line-input bg-input px-3 py-2 text-[13px] text-t1"
      />
    </label>
  );
  return (
    <Dialog open title={texts.title} closeLabel={texts.close} width={both ? 760 : 460} question={question} onClose={() => onChoose(null)}>
      <p className="whitespace-pre-line text-[13px] leading-relaxed text-t2">{texts.message}</p>
      {both && (
        <div className="mt-4 flex flex-wrap gap-3">
          {side(texts.mineHeading, mine, 'mine')}
          {side(texts.storedHeading, stored, 'stored')}
        </div>
      )}
      <div className="mt-5 flex flex-wrap justify-end gap-2">
        {!both && (
          <Button variant="ghost" className="whitespace-nowrap" onClick={() => setBoth(true)}>
            {texts.seeBoth}
          </Button>
        )}
        <Button variant="secondary" className="whitespace-nowrap" onClick={() => onChoose('stored')}>
          {texts.keepStored}
        </Button>
        <Button className="whitespace-nowrap" onClick={() => onChoose('mine')}>
          {texts.keepMine}
        </Button>
      </div>
    </Dialog>
  );
}
