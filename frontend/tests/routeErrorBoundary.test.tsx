import { screen, waitFor, within } from '@testing-library/react';
import { Link, Route, Routes } from 'react-router-dom';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { RouteErrorBoundary } from '../src/app/RouteErrorBoundary';
import { makeAsset, projectAnswers } from './support/assetFixtures';
import { giveElementsWindowSize } from './support/layoutSize';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

giveElementsWindowSize();
beforeAll(() => preloadPages('/p/p1/assets', '/p/p1/tasks', '/p/p1/episodes', '/p/p1/shots'));

// Stored data of a shape no screen expects: reference entries whose path is no text.
const malformedRefs = [JSON.stringify([{ path: 123 }]), JSON.stringify([null]), JSON.stringify([{ path: { nested: true } }])];

describe('a screen that cannot render its data', () => {
  it.each(malformedRefs)('keeps the project frame and its navigation with references %s', async (refs) => {
    const app = renderApp({
      route: '/p/p1/assets',
      answers: { ...projectAnswers, asset_list: [makeAsset({ ref_images: refs })], task_list: [] },
    });
    const nav = await screen.findByRole('link', { name: /任务中心/ });
    // However the assets screen copes (its error state or its cards), the page is not blank.
    await waitFor(() => expect(screen.queryByRole('alert') ?? screen.queryByText('林夏')).not.toBeNull());
    await app.user.click(nav);
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1/tasks'));
    expect(await screen.findByText('暂无任务')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('link', { name: /公共素材库/ })).toBeInTheDocument();
  });
});

// A damaged row fails the whole list natively; an empty board would pass for lost work.
describe('a list whose rows the native side cannot read', () => {
  const unreadable = fail('E_DB', 'column created_at: expected an integer');
  const EPISODE = { id: 'e1', project_id: 'p1', no: 1, title: '序章', shot_count: 3, status: 'planning' };
  it.each<[string, string, Record<string, unknown>]>([
    ['the episode list', '/p/p1/episodes', { episode_list: unreadable }],
    ['the shot board', '/p/p1/shots?ep=e1', { episode_list: [EPISODE], asset_list: [], shot_list: unreadable }],
    ['the task list', '/p/p1/tasks', { task_count: 3, task_list: unreadable }],
  ])('%s shows the error state with the code’s text', async (_name, route, answers) => {
    const app = renderApp({ route, answers: { ...projectAnswers, ...answers } });
    const failed = await screen.findByRole('alert');
    expect(failed).toHaveTextContent('此页面暂时无法显示');
    expect(within(failed).getByText('本地数据库错误')).toBeInTheDocument();
    // The project frame stays usable.
    await app.user.click(screen.getByRole('link', { name: /公共素材库/ }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
  });
});

// What the fragile page reads: bad until the test repairs it.
let storedDataIsGood = false;
beforeEach(() => {
  storedDataIsGood = false;
});

/** A page that fails to render until its data is good. */
function Fragile() {
  if (!storedDataIsGood) throw new Error('unexpected shape');
  return <p>the page</p>;
}

function Pages() {
  return (
    <>
      <nav>
        <Link to="/fragile">fragile</Link>
        <Link to="/other">other</Link>
        <button type="button" onClick={() => (storedDataIsGood = true)}>
          repair
        </button>
      </nav>
      <Routes>
        <Route
          path="/fragile"
          element={
            <RouteErrorBoundary>
              <Fragile />
            </RouteErrorBoundary>
          }
        />
        <Route path="/other" element={<p>another page</p>} />
      </Routes>
    </>
  );
}

describe('the route error boundary', () => {
  it('shows the error state in place of the page, tries again on request and clears on another route', async () => {
    const app = renderApp({ route: '/fragile', element: <Pages />, lang: 'en-US' });
    const failed = await screen.findByRole('alert');
    expect(failed).toHaveTextContent('This screen cannot be shown');
    expect(screen.getByRole('link', { name: 'fragile' })).toBeInTheDocument();

    await app.user.click(within(failed).getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('alert')).toBeInTheDocument();

    await app.user.click(screen.getByRole('button', { name: 'repair' }));
    await app.user.click(within(screen.getByRole('alert')).getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('the page')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('starts afresh when the user leaves the failed page', async () => {
    const app = renderApp({ route: '/fragile', element: <Pages />, lang: 'en-US' });
    await screen.findByRole('alert');
    await app.user.click(screen.getByRole('link', { name: 'other' }));
    expect(await screen.findByText('another page')).toBeInTheDocument();
    await app.user.click(screen.getByRole('button', { name: 'repair' }));
    await app.user.click(screen.getByRole('link', { name: 'fragile' }));
    expect(await screen.findByText('the page')).toBeInTheDocument();
  });
});
