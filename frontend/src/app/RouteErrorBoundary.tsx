import { Component, type ReactNode } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useLocation } from 'react-router-dom';
import { errorMessage } from '../bridge/errorMessage';
import { CommandRejection } from '../bridge/transport';
import { useT } from '../i18n/useT';
import { Button, EmptyState } from '../ui';

interface BoundaryProps {
  /** A change (another route) clears the failure, so leaving the screen shows the next one. */
  resetKey: string;
  children: ReactNode;
}

interface BoundaryState {
  failed: boolean;
  /** What the page threw: a render failure, or a read the screen is made of that failed. */
  error?: unknown;
  resetKey: string;
}

/**
 * React offers catching a render failure only to class components. One screen's failure (stored
 * data of an unexpected shape, or rows the native side cannot read) stays inside it: the frame,
 * the navigation and the other screens go on working instead of the whole page going blank.
 */
class Boundary extends Component<BoundaryProps, BoundaryState> {
  state: BoundaryState = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { failed: true, error };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    return props.resetKey === state.resetKey ? null : { failed: false, error: undefined, resetKey: props.resetKey };
  }

  render() {
    const { failed, error } = this.state;
    return failed ? <ScreenFailed error={error} onRetry={() => this.setState({ failed: false, error: undefined })} /> : this.props.children;
  }
}

function ScreenFailed({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  const t = useT();
  // A command's own failure (a damaged row: E_DB) is named by its code's text, so the director
  // knows the data is there but unreadable, not gone.
  const reason = error instanceof CommandRejection && error.code !== undefined ? errorMessage(error) : undefined;
  const client = useQueryClient();
  // The screen's cached data is dropped, so trying again reads it afresh.
  const retry = () => void client.resetQueries().then(onRetry);
  return (
    <div role="alert" data-screen-failed>
      <EmptyState
        title={t('common.screenFailed')}
        hint={
          <>
            {reason && <p data-failure-reason>{reason}</p>}
            <p>{t('common.screenFailedHint')}</p>
          </>
        }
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
