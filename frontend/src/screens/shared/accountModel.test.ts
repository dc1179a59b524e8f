import { describe, expect, it } from 'vitest';
import { accountName, avatarLetter } from './accountModel';

describe('account name and avatar letter', () => {
  it.each<[string | null | undefined, string | null | undefined, string | undefined, string, string]>([
    ['lumière', 'bea@velmora.test', 'neo', 'lumière', 'L'],
    // The stored name is the page's own sign-in's: the answer's account, when it tells one, comes first.
    [null, 'bea@velmora.test', 'neo', 'bea', 'B'],
    ['', null, 'neo', 'neo', 'N'],
    [null, undefined, undefined, '', '?'],
    ['星澜', null, 'neo', '星澜', '星'],
    ['😀smile', null, undefined, '😀smile', '😀'],
  ])('nickname %j, e-mail %j, stored name %j → %j, %j', (nickname, email, sessionName, name, letter) => {
    expect(accountName(nickname, email, sessionName)).toBe(name);
    expect(avatarLetter(name)).toBe(letter);
  });
});
