import { act, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { LanguageCode } from '../src/i18n/table';
import { translate } from '../src/i18n/translate';
import { AgeGenderFields } from '../src/screens/assets/AgeGenderFields';
import { VoiceCard } from '../src/screens/assets/voices/VoiceCard';
import { requestConfirm } from '../src/stores/confirm';
import { renderApp } from './support/renderApp';

// Controls without visible words are named for screen readers, and those names follow the
// chosen language like every other text.
describe.each<LanguageCode>(['zh-CN', 'en-US'])('in %s', (lang) => {
  const name = (key: string) => translate(lang, key);

  it("names a dialog's close button in the language", async () => {
    renderApp({ element: <div />, lang });
    act(() => void requestConfirm({ message: '?' }));
    expect(await screen.findByRole('button', { name: name('common.close') })).toBeInTheDocument();
  });

  it("names a voice card's emotion choice in the language", () => {
    const voice = { id: 'm1', name: '青年男声', gender: 'male', tag: '', status: 'active' };
    renderApp({ element: <VoiceCard voice={voice} projectId="p1" onBound={() => undefined} />, lang });
    expect(screen.getByRole('combobox', { name: name('voice.emotion') })).toBeInTheDocument();
  });

  it('shows the gender choices in the language and still hands back the stored values', async () => {
    const onGender = vi.fn();
    const app = renderApp({ element: <AgeGenderFields ageText="" gender="男" onAge={() => undefined} onGender={onGender} />, lang });
    expect(screen.getByRole('button', { name: name('wizard.genders.男') })).toBeInTheDocument();
    await app.user.click(screen.getByRole('button', { name: name('wizard.genders.女') }));
    expect(onGender).toHaveBeenCalledWith('女');
  });
});
