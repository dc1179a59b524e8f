import type { ReactNode } from 'react';

export type BadgeColor = 'gray' | 'accent' | 'ok' | 'err' | 'info' | 'prop';

const colors: Record<BadgeColor, string> = {
  gray: 'text-t3 bg-t3/10',
  accent: 'text-accent bg-accent/10',
  ok: 'text-ok bg-ok/10',
  err: 'text-err bg-err/10',
  info: 'text-info bg-info/10',
  prop: 'text-prop bg-prop/10',
};

export function Badge({ children, color = 'gray' }: { children: ReactNode; color?: BadgeColor }) {
  return <span className={`inline-block rounded-full px-2 py-0.5 text-[10.5px] ${colors[color] ?? colors.gray}`}>{children}</span>;
}
