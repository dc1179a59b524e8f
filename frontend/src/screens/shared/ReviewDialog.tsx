import { useEffect, useRef, useState } from 'react';
import { CircleCheck, Lightbulb } from 'lucide-react';
import type { ReviewIssue, ReviewResult } from '../../bridge/api/ai';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { showToast } from '../../stores/toast';
import { Button, Dialog, Spinner } from '../../ui';
import { canApplyRevision, severityColour } from './reviewModel';

export interface ReviewDialogProps {
  onClose: () => void;
  /** Runs the review; called once per opening. */
  review: () => Promise<ReviewResult>;
  /** Receives the revision as the model wrote it. */
  onApply?: (revised: string) => void;
  /** The toast after applying: by default it asks to check and save, for editors that do not store at once. */
  appliedKey?: string;
  title?: string;
  applyLabel?: string;
}

type ReviewState = { phase: 'pending' } | { phase: 'failed' } | { phase: 'done'; result: ReviewResult };

/** The language model's review of a script or a shot: its findings and, on request, its revision. */
export function ReviewDialog({ onClose, review, onApply, appliedKey = 'review.applied', title, applyLabel }: ReviewDialogProps) {
  const t = useT();
  const [state, setState] = useState<ReviewState>({ phase: 'pending' });
  const call = useCommand(review, { codeKeys: { E_QUOTA: 'ai.llmLimit' } });
  const started = useRef(false);
  const { run } = call;

  useEffect(() => {
    // Once per opening, also where effects run twice on mount.
    if (started.current) return;
    started.current = true;
    void run().then((result) => setState(result ? { phase: 'done', result } : { phase: 'failed' }));
  }, [run]);

  const result = state.phase === 'done' ? state.result : undefined;
  const apply = () => {
    if (!result || !onApply) return;
    onApply(result.revised);
    showToast(t(appliedKey), 'success');
    onClose();
  };

  return (
    <Dialog closeLabel={t('common.close')} open onClose={onClose} title={title ?? t('review.title')} width={560}>
      <div data-review-state={state.phase}>
        {state.phase === 'pending' && (
          <div className="flex flex-col items-center gap-3 py-10 text-[13px] text-t3">
            <Spinner size={22} className="text-accent" />
            {t('review.checking')}
          </div>
        )}
        {state.phase === 'failed' && <div className="py-10 text-center text-[13px] text-err">{t('errors.unknown')}</div>}
        {result && <ReviewBody result={result} noIssues={t('review.noIssues')} />}
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <Button variant="secondary" onClick={onClose}>
          {t('review.ignore')}
        </Button>
        {canApplyRevision(result, onApply !== undefined) && <Button onClick={apply}>{applyLabel ?? t('review.apply')}</Button>}
      </div>
    </Dialog>
  );
}

function ReviewBody({ result, noIssues }: { result: ReviewResult; noIssues: string }) {
  return (
    <div className="flex flex-col gap-3 text-[13px] [overflow-wrap:anywhere]">
      {result.summary && <p className="leading-relaxed text-t2">{result.summary}</p>}
      {result.issues.length === 0 ? (
        <div className="flex items-center gap-2 rounded-lg border border-ok bg-ok/10 px-3 py-2.5 text-ok">
          <CircleCheck size={16} aria-hidden />
          {noIssues}
        </div>
      ) : (
        <ul className="flex max-h-[52vh] flex-col gap-2 overflow-y-auto">
          {result.issues.map((issue, i) => (
            <IssueCard key={i} issue={issue} />
          ))}
        </ul>
      )}
    </div>
  );
}

function IssueCard({ issue }: { issue: ReviewIssue }) {
  return (
    <li data-review-issue className="rounded-lg border border-line bg-card-deep px-3 py-2.5">
      <div className="flex items-center gap-2">
        <span aria-hidden className="h-2 w-2 shrink-0 rounded-full" style={{ background: severityColour(issue.severity) }} />
        {issue.category && (
          <span title={issue.category} className="max-w-[40%] shrink-0 truncate rounded bg-t3/10 px-1.5 py-0.5 text-[10.5px] text-t3">
            {issue.category}
          </span>
        )}
        <span className="min-w-0 font-medium text-t1">{issue.title}</span>
      </div>
      {issue.detail && <p className="mt-1.5 leading-relaxed text-t2">{issue.detail}</p>}
      {issue.suggestion && (
        <div className="mt-1.5 flex items-start gap-1.5 text-accent">
          <Lightbulb size={14} aria-hidden className="mt-0.5 shrink-0" />
          <span>{issue.suggestion}</span>
        </div>
      )}
    </li>
  );
}
