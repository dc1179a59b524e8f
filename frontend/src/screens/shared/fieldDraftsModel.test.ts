import { describe, expect, it } from 'vitest';
import { afterSave, changedFields, chooseKept, conflictingFields, followStore, hasChanges, openDrafts } from './fieldDraftsModel';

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
    const chosen = chooseKept(followStore(opened, { action: 'A2', dialogue: 'D0' }), 'action', 'kept', 'A1');
    expect(changedFields(chosen)).toEqual({ action: 'kept' });
    expect(conflictingFields(chosen, { action: 'A1', dialogue: 'D0' })).toEqual([]);
    expect(conflictingFields(chosen, { action: 'A2', dialogue: 'D0' })).toEqual(['action']);
  });
});
