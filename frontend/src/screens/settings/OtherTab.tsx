import { useT } from '../../i18n/useT';
import { Card } from '../../ui';
import { LanguageField } from './LanguageField';
import { McpPanel } from './mcp/McpPanel';
import { VersionRow } from './VersionRow';

/** Interface language, version and update check, then the MCP panel. */
export function OtherTab() {
  const t = useT();
  return (
    <div className="flex flex-col gap-4">
      <Card>
        <h2 className="mb-4 text-[15px] font-bold">{t('settings.general')}</h2>
        <LanguageField />
        <div className="my-5 border-t border-line" />
        <VersionRow />
      </Card>
      <McpPanel />
    </div>
  );
}
