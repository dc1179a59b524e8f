import { useState } from 'react';
import { useParams } from 'react-router-dom';
import type { Asset } from '../../bridge/api/asset';
import { readableRows } from '../../bridge/api/listRow';
import { useAssets, useMediaReady } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { Button, Tabs } from '../../ui';
import { AssetGrid } from './AssetGrid';
import { ASSET_TABS, type AssetTab } from '../shared/assets/assetModel';
import { AssetEditor } from './editor/AssetEditor';
import { VoiceLibrary } from './voices/VoiceLibrary';
import { CreationWizard } from '../shared/assets/wizard/CreationWizard';
import { ReadList } from '../shared/ReadList';

/** Route "/p/:projectId/assets": the project's assets of one kind, or the voice library. */
export default function AssetsPage() {
  const t = useT();
  const { projectId = '' } = useParams();
  // A tab belongs to the project it was chosen in: another project opens on the first tab.
  const [chosen, setChosen] = useState<{ projectId: string; kind: AssetTab }>({ projectId, kind: 'character' });
  const kind = chosen.projectId === projectId ? chosen.kind : 'character';
  const setKind = (next: AssetTab) => setChosen({ projectId, kind: next });
  const [editing, setEditing] = useState<Asset | null>(null);
  const [wizardOpen, setWizardOpen] = useState(false);
  const mediaReady = useMediaReady();
  const assets = useAssets(projectId, kind === 'voice' ? undefined : kind);
  const list = kind === 'voice' ? [] : (assets.data ?? []);

  return (
    <div className="vm-slide p-8">
      <div className="flex items-end justify-between gap-4">
        <Tabs
          tabs={ASSET_TABS.map((key) => ({ key, label: t(`assets.kinds.${key}`) }))}
          value={kind}
          onChange={setKind}
          className="flex-1"
        />
        {kind !== 'voice' && <Button onClick={() => setWizardOpen(true)}>{t('assets.newAsset')}</Button>}
      </div>

      <div className="mt-6">
        {kind === 'voice' ? (
          <VoiceLibrary projectId={projectId} />
        ) : (
          <ReadList read={assets}>
            {(read) =>
              read.length === 0 ? (
                <div data-assets-empty className="rounded-xl border border-dashed border-line-btn py-16 text-center text-[13px] text-t4">
                  {t('assets.empty')}
                </div>
              ) : (
                <AssetGrid assets={read} mediaReady={mediaReady} onOpen={setEditing} />
              )
            }
          </ReadList>
        )}
      </div>

      {editing && (
        <AssetEditor
          // The list's copy follows what other windows store meanwhile; the editor keeps typing.
          asset={readableRows(list).find((asset) => asset.id === editing.id) ?? editing}
          projectId={projectId}
          onClose={() => setEditing(null)}
          onGoToVoices={() => {
            setEditing(null);
            setKind('voice');
          }}
        />
      )}
      {wizardOpen && kind !== 'voice' && (
        <CreationWizard projectId={projectId} kind={kind} onClose={() => setWizardOpen(false)} onCreated={() => setWizardOpen(false)} />
      )}
    </div>
  );
}
