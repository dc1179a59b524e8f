import { beforeEach, describe, expect, it } from 'vitest';
import { forgetLogin, readRememberedLogin, rememberLogin } from '../src/screens/login/rememberedLogin';
import { cleanCode, displayName } from '../src/screens/login/useLoginForm';

beforeEach(() => localStorage.clear());

describe('remembered sign-in', () => {
  it('keeps the e-mail and never a password', () => {
    rememberLogin('a@b.c');
    expect(JSON.parse(localStorage.getItem('vm.login')!)).toEqual({ email: 'a@b.c' });
    expect(readRememberedLogin()).toEqual({ email: 'a@b.c' });
    forgetLogin();
    expect(localStorage.getItem('vm.login')).toBeNull();
    expect(readRememberedLogin()).toBeNull();
  });

  it.each<[string, string, { email: string } | null, string | null]>([
    ['a record with a password is scrubbed', '{"email":"a@b.c","password":"secret123"}', { email: 'a@b.c' }, '{"email":"a@b.c"}'],
    ['text that is not JSON counts as absent', '{"email":', null, '{"email":'],
    ['a JSON value that is not a record counts as absent', '"a@b.c"', null, '"a@b.c"'],
    ['a record without an e-mail remembers an empty one', '{}', { email: '' }, '{}'],
  ])('%s', (_name, stored, record, after) => {
    localStorage.setItem('vm.login', stored);
    expect(readRememberedLogin()).toEqual(record);
    expect(localStorage.getItem('vm.login')).toBe(after);
  });
});

describe('sign-in form rules', () => {
  it.each([
    ['12a3-4 56', '123456'],
    ['1234567', '123456'],
    ['abc', ''],
    ['０１２', ''],
  ])('code %j keeps %j', (typed, kept) => {
    expect(cleanCode(typed)).toBe(kept);
  });

  it.each([
    ['  Neo  ', 'neo@matrix.io', 'Neo'],
    ['', 'neo@matrix.io', 'neo'],
    ['   ', 'a@b@c', 'a'],
    ['', 'no-at-sign', 'no-at-sign'],
  ])('nickname %j with %s shows %j', (nickname, email, name) => {
    expect(displayName(nickname, email)).toBe(name);
  });
});
