import { describe, expect, it } from 'vitest';
import {
  afterSave,
  answerOver,
  changedFields,
  conflictingFields,
  followStore,
  hasChanges,
  openDrafts,
  type FieldAnswer,
  typedOver,
} from './fieldDraftsModel';

const opened = openDrafts({ action: 'A0', dialogue: 'D0' });

describe('field drafts against the store', () => {
  it.each([
    [
      'an untouched field follows the stored value',
      { action: 'A0', dialogue: 'D0' },
      { action: 'A1', dialogue: 'D0' },
      { action: 'A1', dialogue: 'D0' },
      {},
    ],
    [
      'typing stays when the store changes another field',
      { action: 'A0', dialogue: 'typed' },
      { action: 'A1', dialogue: 'D0' },
      { action: 'A1', dialogue: 'typed' },
      { dialogue: 'typed' },
    ],
    [
      'where both changed, the typing wins',
      { action: 'typed', dialogue: 'D0' },
      { action: 'A1', dialogue: 'D0' },
      { action: 'typed', dialogue: 'D0' },
      { action: 'typed' },
    ],
    [
      'typing back to the new stored value is no change',
      { action: 'A1', dialogue: 'D0' },
      { action: 'A1', dialogue: 'D0' },
      { action: 'A1', dialogue: 'D0' },
      {},
    ],
  ])('%s', (_name, draft, stored, shown, sent) => {
    const next = followStore({ ...opened, draft }, stored);
    expect(next.draft).toEqual(shown);
    expect(changedFields(next)).toEqual(sent);
    expect(hasChanges(next)).toBe(Object.keys(sent).length > 0);
  });

  it('a field passed through without typing sends nothing', () => {
    const passed = followStore(opened, { action: 'from another window', dialogue: 'D0' });
    expect(changedFields(passed)).toEqual({});
  });

  it('after a save, typing made during it stays unsaved and the rest follows the store', () => {
    const sent = { action: 'A1' };
    // The director typed on while the save of "A1" was under way.
    const during = { ...opened, draft: { action: 'A1 and more', dialogue: 'D0' } };
    const next = afterSave(during, sent, { action: 'A1', dialogue: 'D from elsewhere' });
    expect(next.draft).toEqual({ action: 'A1 and more', dialogue: 'D from elsewhere' });
    expect(changedFields(next)).toEqual({ action: 'A1 and more' });
    expect(hasChanges(afterSave(openDrafts({ action: 'A1', dialogue: 'D0' }), sent, { action: 'A1', dialogue: 'D0' }))).toBe(false);
  });

  it('a kept text chosen over the stored one it was shown beside is sent over that one, and asked again over a newer one', () => {
    // The question showed "A1"; the store may have moved to "A2" before the answer.
    const chosen = typedOver(followStore(opened, { action: 'A2', dialogue: 'D0' }), { action: 'kept' }, { action: 'A1' });
    expect(changedFields(chosen)).toEqual({ action: 'kept' });
    expect(conflictingFields(chosen, { action: 'A1', dialogue: 'D0' })).toEqual([]);
    expect(conflictingFields(chosen, { action: 'A2', dialogue: 'D0' })).toEqual(['action']);
  });

  // The director typed "mine" over "A0"; the store refused it, and the question showed "A1".
  const typed = { ...opened, draft: { action: 'mine', dialogue: 'D0' } };
  const shown = { action: 'A1', dialogue: 'D1' };
  it.each<[string, FieldAnswer, object, string[], string[]]>([
    // answer, what the fields show, what a save sends, what is asked again over "A1", and over a newer "A2"
    ['keep mine: written over the text shown, asked again over a newer one', 'mine', { action: 'mine', dialogue: 'D1' }, [], ['action']],
    ['keep the stored one: the typing gives way, nothing to send', 'stored', { action: 'A1', dialogue: 'D1' }, [], []],
    ['closed: the typing stays on its old base and is asked about again', null, { action: 'mine', dialogue: 'D1' }, ['action'], ['action']],
  ])('an answer to a refused write: %s', (_name, answer, fields, againOverShown, againOverNewer) => {
    const next = answerOver(typed, shown, { action: answer });
    expect(next.draft).toEqual(fields);
    expect(changedFields(next)).toEqual(answer === 'stored' ? {} : { action: 'mine' });
    expect(conflictingFields(next, shown)).toEqual(againOverShown);
    expect(conflictingFields(next, { ...shown, action: 'A2' })).toEqual(againOverNewer);
  });

  it('typing made while the question was open stays with the answer "mine"', () => {
    const during = { ...typed, draft: { action: 'mine and more', dialogue: 'D0' } };
    expect(changedFields(answerOver(during, shown, { action: 'mine' }))).toEqual({ action: 'mine and more' });
  });
});
