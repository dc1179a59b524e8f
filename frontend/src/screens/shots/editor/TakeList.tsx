import { Download } from 'lucide-react';
import type { ShotDTO } from '../../../bridge/api/shot';
import type { Take } from '../../../bridge/api/take';
import { exportApi } from '../../../bridge/api/export';
import { takeApi } from '../../../bridge/api/take';
import { mediaSrc } from '../../../bridge/media';
import { queryKeys } from '../../../bridge/queryKeys';
import { saveDialog } from '../../../bridge/shell';
import { useCommand } from '../../../bridge/useCommand';
import { useT } from '../../../i18n/useT';
import { showToast } from '../../../stores/toast';
import { IconButton, useSettledPress } from '../../../ui';
import { takeFileName, takeNumber } from '../generationModel';
import { useTakes } from '../useShotQueries';
import { useStoredWrite } from '../useStoredWrite';

/** Asks where to save the take and copies it there; false when the user cancelled. */
async function saveTake(take: Take, fileName: string): Promise<boolean> {
  const dest = await saveDialog({ defaultPath: fileName, filters: [{ name: 'Video', extensions: ['mp4'] }] });
  if (!dest) return false;
  await exportApi.saveTakeFile(take.file_path, dest);
  return true;
}

/** The shot's takes, newest first: play, save a copy, and mark the one the cut uses. */
export function TakeList({ shot, mediaReady }: { shot: ShotDTO; mediaReady: boolean }) {
  const t = useT();
  const takes = useTakes(shot.id).data ?? [];
  const select = useStoredWrite(
    (takeId: string | null) => takeApi.takeSelect(shot.id, takeId),
    () => [queryKeys.shots(shot.episode_id), queryKeys.compose(shot.id)],
  );
  const download = useCommand(saveTake, {
    onSuccess: (saved) => {
      if (saved) showToast(t('shots.downloaded'), 'success');
    },
  });

  return (
    <div>
      <div className="mb-2 text-[11px] font-bold tracking-wide text-t3">{t('shots.takes')}</div>
      {takes.length === 0 ? (
        <div className="rounded-xl border border-dashed border-line-btn py-8 text-center text-[12px] text-t4">{t('shots.noTakes')}</div>
      ) : (
        <div className="grid grid-cols-[repeat(auto-fill,minmax(168px,1fr))] gap-3">
          {takes.map((take, i) => {
            const no = takeNumber(takes.length, i);
            const chosen = shot.selected_take_id === take.id;
            return (
              <div
                key={take.id}
                data-take={take.id}
                className={`overflow-hidden rounded-lg border ${chosen ? 'border-accent' : 'border-line'}`}
              >
                <div className="aspect-[9/16] bg-black">
                  {mediaReady && (
                    <video src={mediaSrc(take.file_path)} controls preload="metadata" className="h-full w-full object-contain" />
                  )}
                </div>
                <div className="flex items-center gap-2 px-2 py-1.5 text-[12px]">
                  <span className="font-mono">Take {no}</span>
                  <IconButton
                    label={t('shots.download')}
                    disabled={download.pending}
                    onClick={() => void download.run(take, takeFileName(shot.shot_no, no))}
                    className="ml-auto text-t3 hover:text-t1 disabled:opacity-45"
                  >
                    <Download size={14} aria-hidden />
                  </IconButton>
                  <SelectButton chosen={chosen} disabled={select.pending} onPress={() => void select.run(chosen ? null : take.id)} />
                </div>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}

/** Marks the take the cut uses, or unmarks it: a double click never does both. */
function SelectButton({ chosen, disabled, onPress }: { chosen: boolean; disabled: boolean; onPress: () => void }) {
  const t = useT();
  const settled = useSettledPress<HTMLButtonElement>(chosen ? 'unselect' : 'select');
  return (
    <button
      type="button"
      {...settled}
      aria-pressed={chosen}
      disabled={disabled}
      onClick={onPress}
      className={`text-[11.5px] disabled:opacity-45 ${chosen ? 'text-accent' : 'text-t3 hover:text-t1'}`}
    >
      {t(chosen ? 'shots.selected' : 'shots.select')}
    </button>
  );
}
