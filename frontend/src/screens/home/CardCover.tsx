import type { Project } from '../../bridge/api/project';
import { useCover } from './useCover';

const DARKEN = 'linear-gradient(to top, rgba(0,0,0,0.75), rgba(0,0,0,0.25), rgba(0,0,0,0.35))';

/** The cover frame over a card's gradient, darkened for the text on it; nothing without one. */
export function CardCover({ project }: { project: Pick<Project, 'id' | 'updated_at'> }) {
  const src = useCover(project);
  if (!src) return null;
  return (
    <>
      <img src={src} alt="" draggable={false} className="absolute inset-0 h-full w-full object-cover" />
      <div aria-hidden className="absolute inset-0" style={{ background: DARKEN }} />
    </>
  );
}
