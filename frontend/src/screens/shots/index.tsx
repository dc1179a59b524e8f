import { PlaceholderPage } from '../shared/PlaceholderPage';

/** Route "/p/:projectId/shots" (placeholder until the screen is built). */
export default function ShotsPage() {
  return <PlaceholderPage titleKey="nav.shots" />;
}
