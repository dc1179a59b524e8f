/** The account's round initial on the accent gradient. */
export function Avatar({ letter, size = 28, className = '' }: { letter: string; size?: number; className?: string }) {
  return (
    <span
      aria-hidden
      className={`inline-flex shrink-0 items-center justify-center rounded-full font-bold text-on-accent ${className}`}
      style={{ width: size, height: size, fontSize: size * 0.45, background: 'linear-gradient(135deg,#e8a33d,#8a5a1d)' }}
    >
      {letter}
    </span>
  );
}
