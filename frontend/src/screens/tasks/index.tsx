import { PlaceholderPage } from '../shared/PlaceholderPage';

/** Route "/p/:projectId/tasks" (placeholder until the screen is built). */
export default function TasksPage() {
  return <PlaceholderPage titleKey="nav.tasks" />;
}
