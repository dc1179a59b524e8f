import { screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { invokeCommand } from '../src/bridge/invoke';
import { PAID_COMMANDS } from '../src/bridge/spending';
import { SidebarFooter } from '../src/screens/project/SidebarFooter';
import { fail, renderApp } from './support/renderApp';

const account = (credits: number) => ({ logged_in: true, email: 'a@b', nickname: 'a', credits });

/** The sidebar's balance over a native side that answers `command` with `answer`, once 900 is shown. */
async function balanceShown(command: string, answer: unknown) {
  const app = renderApp({
    element: <SidebarFooter stylePrompt="" onAccount={() => undefined} />,
    answers: { auth_status: account(900), [command]: answer },
  });
  const balance = () => screen.getByTitle('个人中心').querySelector('.font-mono')?.textContent;
  await waitFor(() => expect(balance()).toBe('900'));
  app.answer('auth_status', account(880));
  return { app, balance };
}

describe('the balance shown follows what the account spent', () => {
  // Whichever screen makes the call, and however it wraps it: the bridge itself tells the balance.
  it.each([...PAID_COMMANDS].flatMap((command) => [[command, 'answered', {}] as const, [command, 'failed', fail('E_PARSE')] as const]))(
    '%s %s: read again',
    async (command, _, answer) => {
      const { balance } = await balanceShown(command, answer);
      await invokeCommand(command).catch(() => undefined);
      await waitFor(() => expect(balance()).toBe('880'));
    },
  );

  it('a free command leaves it unread', async () => {
    const { app } = await balanceShown('voice_list', { cloned: [], presets: [] });
    const reads = app.argsOf('auth_status').length;
    await invokeCommand('voice_list');
    await new Promise((r) => setTimeout(r, 100));
    expect(app.argsOf('auth_status')).toHaveLength(reads);
  });

  it('two places that show it read it once a call', async () => {
    const app = renderApp({
      element: (
        <>
          <SidebarFooter stylePrompt="" onAccount={() => undefined} />
          <SidebarFooter stylePrompt="" onAccount={() => undefined} />
        </>
      ),
      answers: { auth_status: account(900), voice_tts: {} },
    });
    await waitFor(() => expect(screen.getAllByText('900')).toHaveLength(2));
    const reads = app.argsOf('auth_status').length;
    app.answer('auth_status', account(880));
    await invokeCommand('voice_tts');
    await waitFor(() => expect(screen.getAllByText('880')).toHaveLength(2));
    expect(app.argsOf('auth_status')).toHaveLength(reads + 1);
  });
});
