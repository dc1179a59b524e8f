import { useCallback, useState } from 'react';
import { useMutation, useQueryClient, type QueryKey } from '@tanstack/react-query';
import type { Values } from '../i18n/translate';
import { t } from '../i18n/useT';
import { showToast, type ToastType } from '../stores/toast';
import { ActionRuns } from './actionRuns';
import { errorMessage } from './errorMessage';
import { TEXT_UNDECIDED } from './pendingWrites';
import { asRejection, isConnectionLoss, type CommandRejection } from './transport';
import { useSingleFlight } from './useSingleFlight';

export interface CommandOptions<A extends unknown[], R> {
  /** The success toast, filled with `successValues` of the result. */
  successKey?: string;
  successValues?: (result: R, ...args: A) => Values;
  /** The error rule's fallback ("errors.unknown" unless given); null when a failure shows nothing. */
  errorKey?: string | null;
  /** Codes this call tells apart before the error rule, each shown with its own key (or a message made from the detail). */
  codeKeys?: Readonly<Record<string, string | ((detail: string) => string)>>;
  /** A failure toast of the call's own making (such as one that adds the failure's detail), in place of the rule. */
  errorToast?: (rejection: CommandRejection, ...args: A) => { text: string; type: ToastType };
  /** Keys (prefixes) that the call's success makes stale. */
  invalidate?: readonly QueryKey[] | ((result: R, ...args: A) => readonly QueryKey[]);
  onSuccess?: (result: R, ...args: A) => void;
  /**
   * For calls that create a record, spend credits or place an order: while one runs, further
   * runs resolve undefined without calling, even before the re-render has disabled the button.
   */
  singleFlight?: boolean;
}

export interface Command<A extends unknown[], R> {
  /** Resolves with the result, or with undefined once a failure has been reported. Never rejects. */
  run: (...args: A) => Promise<R | undefined>;
  /** True while a call runs: its button is disabled meanwhile. */
  pending: boolean;
}

/**
 * Failures already told: a command held back by a failed write of the texts it reads fails with
 * that write's own rejection, which the write's toast has already shown.
 */
const told = new WeakSet<CommandRejection>();

/** One command call with the house feedback: pending state, toasts through the error rule, invalidations. */
export function useCommand<A extends unknown[], R>(fn: (...args: A) => Promise<R>, options: CommandOptions<A, R> = {}): Command<A, R> {
  const client = useQueryClient();
  // A double press is one action: its toast shows once, whichever run answers first.
  const [runs] = useState(() => new ActionRuns<A>());
  const { mutateAsync, isPending } = useMutation<R, unknown, A>({
    mutationFn: (args) => fn(...args),
    onSuccess: (result, args) => {
      const { invalidate = [], successKey, successValues, onSuccess } = options;
      const keys = typeof invalidate === 'function' ? invalidate(result, ...args) : invalidate;
      for (const queryKey of keys) void client.invalidateQueries({ queryKey });
      if (successKey && runs.tells(args, 'success')) showToast(t(successKey, { values: successValues?.(result, ...args) }), 'success');
      onSuccess?.(result, ...args);
    },
    onError: (failure, args) => {
      const { errorKey = 'errors.unknown', codeKeys, errorToast } = options;
      const rejection = asRejection(failure);
      // The page's connection notice tells it, once for every call that meets it.
      if (isConnectionLoss(rejection)) return;
      if (told.has(rejection)) return;
      // The second run of one action meets what the first told: a command held back by it says nothing more.
      if (!runs.tells(args, 'error')) {
        told.add(rejection);
        return;
      }
      if (rejection.code === TEXT_UNDECIDED) {
        // A closed question: what was not stored, and the command that did not run, told once.
        told.add(rejection);
        showToast(t('textChoice.undecided', { values: { field: rejection.detail } }), 'warning');
        return;
      }
      if (errorToast) {
        const { text, type } = errorToast(rejection, ...args);
        showToast(text, type);
        return;
      }
      if (errorKey === null) return;
      const own = rejection.code === undefined ? undefined : codeKeys?.[rejection.code];
      const message = typeof own === 'function' ? own(rejection.detail) : own ? t(own) : errorMessage(rejection, errorKey);
      told.add(rejection);
      showToast(message, 'error');
    },
  });
  const call = useCallback(
    (...args: A) => {
      runs.started(args);
      return mutateAsync(args).catch(() => undefined);
    },
    [mutateAsync, runs],
  );
  const once = useSingleFlight(call);
  return { run: options.singleFlight ? once : call, pending: isPending };
}
