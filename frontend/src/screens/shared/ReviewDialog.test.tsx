import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ReviewResult } from '../../bridge/api/ai';
import { toastTexts } from '../../../tests/support/assetFixtures';
import { fail, renderApp } from '../../../tests/support/renderApp';
import { ReviewDialog } from './ReviewDialog';

function openReview(review: () => Promise<ReviewResult>, onApply?: (revised: string) => void) {
  const onClose = vi.fn();
  const app = renderApp({ element: <ReviewDialog review={review} onApply={onApply} onClose={onClose} /> });
  return { ...app, onClose, dialog: () => screen.getByRole('dialog') };
}

const settled = () => waitFor(() => expect(document.querySelector('[data-review-state=pending]')).toBeNull());

describe('review dialog', () => {
  it('shows the findings in order with their colours and applies the revision as written', async () => {
    let answer!: (result: ReviewResult) => void;
    const review = vi.fn(() => new Promise<ReviewResult>((resolve) => (answer = resolve)));
    const onApply = vi.fn();
    const app = openReview(review, onApply);
    expect(within(app.dialog()).getByText('监理审核中…（检查一致性、性格、人物关系、剧情）')).toBeInTheDocument();
    expect(within(app.dialog()).queryByRole('button', { name: '一键采纳修改' })).toBeNull();

    await waitFor(() => expect(review).toHaveBeenCalled());
    answer({
      summary: '整体可用',
      issues: [
        { category: '性格', severity: 'critical', title: '林夏前后矛盾', detail: '第二场突然开朗', suggestion: '' },
        { category: '', severity: 'high', title: '结尾仓促', detail: '', suggestion: '补一场告别' },
      ],
      revised: '  场1 内景\n',
    });
    const cards = await within(app.dialog()).findAllByRole('listitem');
    expect(cards.map((c) => c.textContent)).toEqual(['性格林夏前后矛盾第二场突然开朗', '结尾仓促补一场告别']);
    const dots = cards.map((c) => (c.querySelector('span[aria-hidden]') as HTMLElement).style.background);
    expect(dots).toEqual(['rgb(77, 155, 245)', 'rgb(240, 97, 109)']);
    expect(within(app.dialog()).getByText('整体可用')).toBeInTheDocument();

    await app.user.click(within(app.dialog()).getByRole('button', { name: '一键采纳修改' }));
    expect(onApply).toHaveBeenCalledWith('  场1 内景\n');
    expect(app.onClose).toHaveBeenCalled();
    expect(toastTexts()).toEqual(['已采纳修订，请检查并保存']);
    expect(review).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['an empty review', { summary: '', issues: [], revised: '' }],
    ['a revision without issues', { summary: '', issues: [], revised: '新剧本' }],
  ])('shows only the no-issues box for %s', async (_, result) => {
    const app = openReview(() => Promise.resolve(result), vi.fn());
    await within(app.dialog()).findByText('未发现明显问题');
    expect(within(app.dialog()).queryByRole('button', { name: '一键采纳修改' })).toBeNull();
  });

  it.each([
    ['E_QUOTA', '今日 AI 文本额度已用完，请明天再试'],
    ['E_LLM_FORMAT', 'AI 返回的内容无法识别，请重试'],
  ])('a %s failure shows the failure line and its toast, leaving only Ignore', async (code, toast) => {
    const app = openReview(() => Promise.reject(fail(code)), vi.fn());
    await settled();
    expect(within(app.dialog()).getByText('操作失败，请重试')).toBeInTheDocument();
    expect(toastTexts()).toEqual([toast]);
    await app.user.click(within(app.dialog()).getByRole('button', { name: '忽略' }));
    expect(app.onClose).toHaveBeenCalled();
    expect(within(app.dialog()).queryByRole('button', { name: '一键采纳修改' })).toBeNull();
  });
});
