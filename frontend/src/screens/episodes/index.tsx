import { PlaceholderPage } from '../shared/PlaceholderPage';

/** Route "/p/:projectId/episodes" (placeholder until the screen is built). */
export default function EpisodesPage() {
  return <PlaceholderPage titleKey="nav.episodes" />;
}
