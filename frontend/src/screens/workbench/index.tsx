import { PlaceholderPage } from '../shared/PlaceholderPage';

/** Route "/p/:projectId", the index (placeholder until the screen is built). */
export default function WorkbenchPage() {
  return <PlaceholderPage titleKey="nav.workbench" />;
}
