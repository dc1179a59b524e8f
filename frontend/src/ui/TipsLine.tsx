import { useEffect, useState } from 'react';
import { Sparkles } from 'lucide-react';
import { Spinner } from './Spinner';

const TIP_MS = 3800;

export interface TipsLineProps {
  tips: readonly string[];
  /** The long form: a spinner and `busyText` above the tip. */
  full?: boolean;
  busyText?: string;
}

/** One tip at a time, starting at a random one and moving on every 3.8 s. */
export function TipsLine({ tips, full = false, busyText }: TipsLineProps) {
  const count = tips.length;
  const [index, setIndex] = useState(() => Math.floor(Math.random() * Math.max(1, count)));
  useEffect(() => {
    if (count < 2) return;
    const timer = setInterval(() => setIndex((i) => (i + 1) % count), TIP_MS);
    return () => clearInterval(timer);
  }, [count]);
  const tip = tips[index % Math.max(1, count)];
  const line = tip && (
    // A new key per tip runs the entering animation at every change.
    <div key={index} className="vm-slide flex items-center justify-center gap-1.5 text-center text-[12px] text-accent">
      <Sparkles size={13} aria-hidden />
      <span>{tip}</span>
    </div>
  );
  if (!full) return line || null;
  return (
    <div className="flex flex-col items-center gap-3 py-6">
      <Spinner size={22} className="text-accent" />
      <div className="text-[13px] text-t2">{busyText}</div>
      {line}
    </div>
  );
}
