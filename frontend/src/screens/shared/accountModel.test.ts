import { describe, expect, it } from 'vitest';
import { accountName, avatarLetter } from './accountModel';

describe('account name and avatar letter', () => {
  it.each<[string | null | undefined, string | undefined, string, string]>([
    ['lumière', 'neo', 'lumière', 'L'],
    [null, 'neo', 'neo', 'N'],
    ['', 'neo', 'neo', 'N'],
    [null, undefined, '', '?'],
    ['星澜', 'neo', '星澜', '星'],
    ['😀smile', undefined, '😀smile', '😀'],
  ])('nickname %j, stored name %j → %j, %j', (nickname, sessionName, name, letter) => {
    expect(accountName(nickname, sessionName)).toBe(name);
    expect(avatarLetter(name)).toBe(letter);
  });
});
