import type { ReactElement } from 'react';
import { describe, expect, it } from 'vitest';
import type { Project } from '../src/bridge/api/project';
import { SUMMARY_CHARS } from '../src/lib/boundedText';
import { AssetCard } from '../src/screens/assets/AssetCard';
import { EpisodeCard } from '../src/screens/episodes/EpisodeCard';
import { ProjectCard } from '../src/screens/home/ProjectCard';
import { SidebarFooter } from '../src/screens/project/SidebarFooter';
import { ShotCard } from '../src/screens/shots/ShotCard';
import { TaskRow } from '../src/screens/tasks/TaskRow';
import { makeAsset } from './support/assetFixtures';
import { renderApp } from './support/renderApp';
import { makeShot } from './support/shotFixtures';
import { makeTask } from './support/taskFixtures';

// A stored text the size of a whole script, in a field a card shows two lines of.
const huge = `HUGE ${'列车在雪夜里穿过长桥，the conductor counts once more. '.repeat(20_000)}`;
const none = () => {};

const project: Project = {
  id: 'p1',
  title: huge,
  title_en: null,
  genre: null,
  logline: huge,
  aspect_ratio: '9:16',
  style_prompt: '',
  negative_prompt: '',
  media_root: '',
  created_at: 1,
  updated_at: 1,
  archived: 0,
  episode_count: 1,
  asset_count: 1,
};
const shot = makeShot({ action_prompt: huge, dialogue: huge });
const task = makeTask(1, { target_id: 's1', status: 'failed', error_code: 'E_SERVER', error_msg: huge, created_at: 1 });

describe('cards over huge stored texts', () => {
  it.each<[string, ReactElement]>([
    ['a project card', <ProjectCard project={project} onOpen={none} />],
    ['an asset card', <AssetCard asset={makeAsset({ name: huge, desc_prompt: huge })} mediaReady={false} onOpen={none} />],
    [
      'an episode card',
      <EpisodeCard
        episode={{
          id: 'e1',
          project_id: 'p1',
          no: 1,
          title: huge,
          logline: huge,
          script: huge,
          recap: null,
          status: 'draft',
          shot_count: 1,
        }}
        chosen={false}
        onChoose={none}
        onDelete={none}
        deleting={false}
      />,
    ],
    ['a shot card', <ShotCard shot={shot} selected={false} onSelect={none} onDelete={none} />],
    ['the style bible in the sidebar', <SidebarFooter stylePrompt={huge} onAccount={none} />],
    ['a failed task', <TaskRow task={task} readAt={Date.now()} here={{ service: undefined, email: undefined }} />],
  ])('%s draws the start of each, not all of it', (_what, element) => {
    const { container } = renderApp({ element });
    expect(container.textContent).toContain('HUGE 列车在雪夜里');
    expect(container.textContent!.length).toBeLessThan(4 * SUMMARY_CHARS);
  });
});
