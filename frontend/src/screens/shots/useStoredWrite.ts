import { useCallback } from 'react';
import { useQueryClient, type QueryKey } from '@tanstack/react-query';
import { connectionStore } from '../../stores/connection';
import { useCommand, type Command, type CommandOptions } from '../../bridge/useCommand';

/**
 * A write whose failure is shown through the error rule and re-reads what it touched, so the
 * screen never differs silently from what is stored; success marks the same keys stale unless
 * the options say otherwise. A write cut off from the server re-reads nothing: nothing changed
 * through it, and the reads would meet the same loss.
 */
export function useStoredWrite<A extends unknown[], R>(
  fn: (...args: A) => Promise<R>,
  touched: (...args: A) => readonly QueryKey[],
  options: CommandOptions<A, R> = {},
): Command<A, R> {
  const client = useQueryClient();
  const command = useCommand(fn, { invalidate: (_result, ...args) => touched(...args), ...options });
  const { run: send } = command;
  const run = useCallback(
    (...args: A) =>
      send(...args).then((result) => {
        if (result === undefined && connectionStore.getState().loss === null)
          for (const queryKey of touched(...args)) void client.invalidateQueries({ queryKey });
        return result;
      }),
    [send, touched, client],
  );
  return { run, pending: command.pending };
}
