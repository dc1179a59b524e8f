import { act, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { LanguageCode } from '../src/i18n/table';
import { translate } from '../src/i18n/translate';
import { AgeGenderFields } from '../src/screens/shared/assets/AgeGenderFields';
import { setShots } from '../src/screens/shared/assets/generation/genModel';
import { Step2 } from '../src/screens/shared/assets/generation/Step2';
import { ImageEditor } from '../src/screens/shared/assets/imageEditor/ImageEditor';
import { Toolbar, type ToolbarProps } from '../src/screens/editor/Toolbar';
import { UpdatePill } from '../src/screens/shared/UpdatePill';
import { VoiceCard } from '../src/screens/assets/voices/VoiceCard';
import { requestConfirm } from '../src/stores/confirm';
import { fail, renderApp } from './support/renderApp';

/** The editor's bar with nothing to edit: only zooming in does something. */
const none = () => undefined;
const toolbarProps = (onZoomIn: () => void): ToolbarProps => ({
  lists: { clips: [], tracks: [] },
  selected: undefined,
  busy: 'none',
  playing: false,
  playhead: 0,
  onPlay: none,
  onPause: none,
  onSplit: none,
  onDelete: none,
  onDetachAudio: none,
  onToggleMute: none,
  onZoomOut: none,
  onUploadVideo: none,
  onAddText: none,
  onMusic: none,
  onAddMosaic: none,
  onChangeClip: none,
  onOpenMenu: none,
  onZoomIn,
});

/** Step 2 of a generation with the set of a kind, before any of its images was asked for. */
const setOf = (kind: string) =>
  ({
    shots: setShots(kind, '短发'),
    setTasks: {},
    picked: undefined,
    quality: 'standard',
    retryShot: { pending: false, run: none },
  }) as unknown as Parameters<typeof Step2>[0]['gen'];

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

  it("names the editor's icon-only zoom buttons in the language", async () => {
    const onZoomIn = vi.fn();
    const app = renderApp({ element: <Toolbar {...toolbarProps(onZoomIn)} />, lang });
    for (const key of ['edit.zoomIn', 'edit.zoomOut']) {
      // Named by aria-label, not only by the tooltip that some screen readers skip.
      expect(screen.getByRole('button', { name: name(key) })).toHaveAttribute('aria-label', name(key));
    }
    await app.user.click(screen.getByRole('button', { name: name('edit.zoomIn') }));
    expect(onZoomIn).toHaveBeenCalledOnce();
  });

  it('asks before updating and reports a failed install in the language', async () => {
    const app = renderApp({
      element: <UpdatePill update={{ version: '1.2.0', currentVersion: '1.0.5' }} />,
      lang,
      answers: {
        '__shell/dialog_ask': true,
        '__shell/update_install': fail('E_UPDATE', 'signature mismatch'),
        '__shell/dialog_message': null,
      },
    });
    await app.user.click(screen.getByRole('button', { name: translate(lang, 'settings.updatePill', { values: { version: '1.2.0' } }) }));
    await waitFor(() => expect(app.argsOf('__shell/dialog_message')).toHaveLength(1));
    expect(app.argsOf('__shell/dialog_ask')[0]).toMatchObject({
      message: translate(lang, 'settings.updateAsk', { values: { version: '1.2.0' } }),
      okLabel: name('settings.updateNow'),
      cancelLabel: name('settings.updateLater'),
    });
    expect(app.argsOf('__shell/dialog_message')[0]).toEqual({
      message: translate(lang, 'settings.updateFailed', { values: { reason: 'signature mismatch' } }),
      title: name('brandName'),
      kind: 'error',
    });
  });

  it('names the update offer and its tooltip in the language', () => {
    renderApp({ element: <UpdatePill update={{ version: '1.2.0', currentVersion: '1.0.5' }} />, lang });
    const version = { values: { version: '1.2.0' } };
    const pill = screen.getByRole('button', { name: translate(lang, 'settings.updatePill', version) });
    expect(pill).toHaveAttribute('title', translate(lang, 'settings.updateTo', version));
  });

  // Each tile's heading: its name, then its badges (the headshot is the avatar, one view the primary image).
  it.each([
    [
      'character',
      [
        ['gen.shot.headshot', 'gen.shot.avatar'],
        ['gen.shot.turnaround', 'assets.primary'],
      ],
    ],
    ['scene', [['gen.shot.frontView', 'assets.primary']]],
    ['prop', [['gen.shot.front', 'assets.primary'], ['gen.shot.side'], ['gen.shot.topDown']]],
  ])('names the tiles of a %s set in the language', (kind, headings) => {
    const { container } = renderApp({ element: <Step2 gen={setOf(kind)} onZoom={none} />, lang });
    const shown = [...container.querySelectorAll('[data-set-tile]')].map((tile) => tile.firstElementChild?.textContent);
    expect(shown).toEqual(headings.map((keys) => keys.map(name).join('')));
  });

  it("shows the image editor's free crop choice in the language beside the plain ratios", () => {
    renderApp({ element: <ImageEditor onDone={async () => undefined} onClose={none} />, lang });
    expect(screen.getByRole('button', { name: name('imgedit.freeRatio') })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '9:16' })).toBeInTheDocument();
  });

  it("names the image editor's file filter in the language", async () => {
    const app = renderApp({
      element: <ImageEditor onDone={async () => undefined} onClose={none} />,
      lang,
      answers: { '__shell/dialog_open': null },
    });
    await app.user.click(screen.getByRole('button', { name: new RegExp(name('imgedit.dropTitle')) }));
    await waitFor(() => expect(app.argsOf('__shell/dialog_open')).toHaveLength(1));
    expect(app.argsOf('__shell/dialog_open')[0]).toMatchObject({ filters: [{ name: name('imgedit.imageFiles') }] });
  });
});
