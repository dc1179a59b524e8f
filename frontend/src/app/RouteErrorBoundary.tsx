import { Component, type ReactNode } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useLocation } from 'react-router-dom';
import { useT } from '../i18n/useT';
import { Button, EmptyState } from '../ui';

interface BoundaryProps {
  /** A change (another route) clears the failure, so leaving the screen shows the next one. */
  resetKey: string;
  children: ReactNode;
}

interface BoundaryState {
  failed: boolean;
  resetKey: string;
}

/**
 * React offers catching a render failure only to class components. One screen's failure (stored
 * data of an unexpected shape) stays inside it: the frame, the navigation and the other screens
 * go on working instead of the whole page going blank.
 */
class Boundary extends Component<BoundaryProps, BoundaryState> {
  state: BoundaryState = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(): Partial<BoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    return props.resetKey === state.resetKey ? null : { failed: false, resetKey: props.resetKey };
  }

  render() {
    return this.state.failed ? <ScreenFailed onRetry={() => this.setState({ failed: false })} /> : this.props.children;
  }
}

function ScreenFailed({ onRetry }: { onRetry: () => void }) {
  const t = useT();
  const client = useQueryClient();
  // The screen's cached data is dropped, so trying again reads it afresh.
  const retry = () => void client.resetQueries().then(onRetry);
  return (
    <div role="alert" data-screen-failed>
      <EmptyState
        title={t('common.screenFailed')}
        hint={t('common.screenFailedHint')}
        action={
          <Button variant="secondary" onClick={retry}>
            {t('common.retry')}
          </Button>
        }
      />
    </div>
  );
}

/** One route's page, whose render failure shows its error state in place of the page. */
export function RouteErrorBoundary({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return <Boundary resetKey={pathname}>{children}</Boundary>;
}
