import { useCallback, useEffect, useState } from 'react';
import { useParams } from 'react-router-dom';
import { RefreshCw } from 'lucide-react';
import { useMediaReady } from '../../bridge/hooks';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { Button, EmptyState, Spinner } from '../../ui';
import { useLeaveGuard } from '../shared/useLeaveGuard';
import { EditorHeader } from './EditorHeader';
import { EditorMenus, type OpenMenu } from './EditorMenus';
import { EpisodeExportMenu } from './EpisodeExportMenu';
import { ExportDialog } from './ExportDialog';
import { below, type MenuPlace } from './FloatingMenu';
import { Preview } from './Preview';
import { canSave } from './snapshotModel';
import { SubtitleDialog } from './SubtitleDialog';
import { timelineLength } from './timelineModel';
import { Toolbar } from './Toolbar';
import { TrackArea } from './TrackArea';
import { useClipOperations } from './useClipOperations';
import { useEpisodeExport } from './useEpisodeExport';
import { usePlayback } from './usePlayback';
import { useRender } from './useRender';
import { useTimeline } from './useTimeline';
import { useTimelineCommands } from './useTimelineCommands';
import { useZoomStore } from './zoomStore';

/**
 * Route "/p/:projectId/editor": the project's timeline, its preview, and rendering it. Another
 * project (a changed address, the history) gets an editor of its own: nothing loaded or edited
 * for one project is ever shown or saved as another's.
 */
export default function EditorPage() {
  const { projectId = '' } = useParams();
  return <Editor key={projectId} projectId={projectId} />;
}

function Editor({ projectId }: { projectId: string }) {
  const t = useT();
  const timeline = useTimeline(projectId);
  const { lists, locked, dirty, loaded } = timeline;
  const [selected, setSelected] = useState<string | null>(null);
  const zoom = useZoomStore();
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [subtitleDialog, setSubtitleDialog] = useState<string | null>(null);
  const mediaReady = useMediaReady();
  const playback = usePlayback(lists.clips, locked);
  const ops = useClipOperations(timeline, setSelected, playback.now);
  const commands = useTimelineCommands(projectId, timeline, setSelected);
  const render = useRender(projectId, timeline);
  const closeMenu = useCallback(() => setMenu(null), []);
  const episodeExport = useEpisodeExport(projectId, closeMenu);
  // Unsaved edits would be lost; a running render goes on, but leaving it should be a choice.
  useLeaveGuard(dirty || render.exporting, dirty ? 'edit.leaveConfirm' : 'edit.leaveRendering');

  const selectedClip = selected === null ? undefined : lists.clips.find((c) => c.id === selected);
  const hasClips = lists.clips.length > 0;
  const length = timelineLength(lists.clips);

  // The preview (there while the timeline has clips) shows the frame under the playhead once
  // the media have their addresses.
  const { seek, now } = playback;
  useEffect(() => {
    if (hasClips && mediaReady) seek(now());
  }, [hasClips, mediaReady, seek, now]);

  const onClipMenu = useCallback((clip: EditClip, place: MenuPlace) => setMenu({ kind: 'clip', clipId: clip.id, place }), []);
  const onTrackMenu = useCallback((idx: number, place: MenuPlace) => setMenu({ kind: 'track', idx, place }), []);
  const onTransitionMenu = useCallback(
    (clipId: string, anchor: Element) => setMenu({ kind: 'transition', clipId, place: below(anchor) }),
    [],
  );

  return (
    <div className="vm-slide flex h-full min-h-[560px] flex-col gap-3 p-4">
      <EditorHeader
        busy={commands.busy}
        dirty={dirty}
        canSave={canSave(commands.busy !== 'none', lists, dirty)}
        hasClips={hasClips}
        hasEpisodes={episodeExport.episodes.length > 0}
        render={render}
        onAutoImport={() => void commands.autoImport()}
        onSave={commands.save}
        onExportAssets={(anchor) => setMenu({ kind: 'episodeExport', place: below(anchor, true) })}
      />
      {!loaded ? (
        <div className="flex flex-1 items-center justify-center text-t3">
          <Spinner size={20} />
        </div>
      ) : !hasClips ? (
        <div className="flex flex-1 items-center justify-center rounded-xl border-2 border-dashed border-line">
          <EmptyState
            title={t('edit.empty')}
            action={
              <Button disabled={commands.busy !== 'none'} onClick={() => void commands.autoImport()} className="flex items-center gap-1.5">
                <RefreshCw size={14} className={commands.busy === 'importing' ? 'animate-spin' : ''} />
                {t('edit.autoImport')}
              </Button>
            }
          />
        </div>
      ) : (
        <>
          <Preview
            clips={lists.clips}
            playhead={playback.playhead}
            selected={selected}
            aspect={playback.aspect}
            videoRef={playback.videoRef}
            onVideoSize={playback.onVideoSize}
            onSelect={setSelected}
            onChange={ops.change}
          />
          <Toolbar
            lists={lists}
            selected={selectedClip}
            busy={commands.busy}
            playing={playback.playing}
            playhead={playback.playhead}
            onPlay={playback.play}
            onPause={playback.pause}
            onSplit={ops.split}
            onDelete={(id) => ops.remove(id, id)}
            onDetachAudio={ops.detachAudio}
            onToggleMute={ops.toggleMute}
            onZoomIn={zoom.getState().zoomIn}
            onZoomOut={zoom.getState().zoomOut}
            onUploadVideo={commands.importVideo}
            onAddText={ops.addText}
            onMusic={commands.importMusic}
            onAddMosaic={ops.addMosaic}
            onChangeClip={ops.change}
            onOpenMenu={(kind, anchor) => setMenu({ kind, place: below(anchor) })}
          />
          <TrackArea
            lists={lists}
            locked={locked}
            zoomStore={zoom}
            playhead={playback.playhead}
            selected={selected}
            mediaReady={mediaReady}
            onSelect={setSelected}
            onSeek={playback.seek}
            onEdit={timeline.update}
            onClipMenu={onClipMenu}
            onTrackMenu={onTrackMenu}
            onEditSubtitle={setSubtitleDialog}
            onTransitionMenu={onTransitionMenu}
            onToggleLock={ops.toggleTrackLock}
            onToggleMute={ops.toggleTrackMute}
            onAddTrack={ops.addTrack}
          />
        </>
      )}
      {menu && (
        <EditorMenus
          menu={menu}
          onClose={closeMenu}
          lists={lists}
          selected={selected}
          ops={ops}
          onSubtitles={(source) => void commands.generateSubtitles(source)}
          episodeExport={<EpisodeExportMenu state={episodeExport} />}
        />
      )}
      <SubtitleDialog
        clip={subtitleDialog === null ? undefined : lists.clips.find((c) => c.id === subtitleDialog)}
        onChange={ops.change}
        onClose={() => setSubtitleDialog(null)}
      />
      <ExportDialog render={render} length={length} />
    </div>
  );
}
