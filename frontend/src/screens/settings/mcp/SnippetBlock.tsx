export interface SnippetBlockProps {
  label: string;
  copyLabel: string;
  text: string;
  onCopy: (text: string) => void;
}

/** A labelled text to paste elsewhere, with its copy link. */
export function SnippetBlock({ label, copyLabel, text, onCopy }: SnippetBlockProps) {
  return (
    <div>
      <div className="mb-1 flex items-center justify-between">
        <span className="text-[11.5px] text-t3">{label}</span>
        <button type="button" onClick={() => onCopy(text)} className="text-[11.5px] text-accent hover:text-accent-hi">
          {copyLabel}
        </button>
      </div>
      <pre className="overflow-x-auto rounded-md border border-line bg-input px-3 py-2 font-mono text-[11.5px] text-t2">{text}</pre>
    </div>
  );
}
