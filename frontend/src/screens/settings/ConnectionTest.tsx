import { useRef, useState } from 'react';
import { settingsApi } from '../../bridge/api/settings';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { Button } from '../../ui';
import { CONGESTED, rateLatency, type ConnectionRating, type RatingColor } from './settingsModel';

const ratingColors: Record<RatingColor, string> = { ok: 'text-ok', warn: 'text-accent', err: 'text-err' };

/** Asks the cloud service for its health and rates the answer by its latency. */
export function ConnectionTest() {
  const t = useT();
  const [rating, setRating] = useState<ConnectionRating | null>(null);
  const startedAt = useRef(0);
  const test = useCommand(settingsApi.settingsTestConnection, {
    onSuccess: () => setRating(rateLatency(performance.now() - startedAt.current)),
    errorToast: (rejection) => {
      setRating(CONGESTED);
      // The code itself, untranslated: it names what failed.
      return { text: t('settings.testFail', { values: { code: rejection.code ?? 'E_CONNECT' } }), type: 'error' };
    },
  });
  const run = () => {
    startedAt.current = performance.now();
    void test.run();
  };
  return (
    <div className="flex items-center gap-3">
      <Button variant="secondary" disabled={test.pending} onClick={run}>
        {t('settings.test')}
      </Button>
      <span data-rating className={`text-[13px] font-medium ${rating && !test.pending ? ratingColors[rating.color] : 'text-t3'}`}>
        {test.pending ? '…' : rating ? t(rating.key) : null}
      </span>
    </div>
  );
}
