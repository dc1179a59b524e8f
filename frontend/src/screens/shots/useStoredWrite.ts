import { useCallback } from 'react';
import { useQueryClient, type QueryKey } from '@tanstack/react-query';
import { useCommand, type Command, type CommandOptions } from '../../bridge/useCommand';

/**
 * A write whose failure is shown through the error rule and re-reads what it touched, so the
 * screen never differs silently from what is stored; success marks the same keys stale unless
 * the options say otherwise.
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
        if (result === undefined) for (const queryKey of touched(...args)) void client.invalidateQueries({ queryKey });
        return result;
      }),
    [send, touched, client],
  );
  return { run, pending: command.pending };
}
