/** A row of a list that could not be read, in its place: what is wrong, and which row it is. */
export function DamagedRowBox({ text, id, className = '' }: { text: string; id: string; className?: string }) {
  return (
    <div data-damaged-row={id} className={`rounded-lg border border-dashed border-err/50 px-3 py-2 text-[12px] text-err ${className}`}>
      <span className="[overflow-wrap:anywhere]">{text}</span>
      {id && <span className="ml-2 font-mono text-[11px] text-t4">{id.slice(-8)}</span>}
    </div>
  );
}
