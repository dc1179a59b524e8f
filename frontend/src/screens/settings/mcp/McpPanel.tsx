import { useQuery } from '@tanstack/react-query';
import { mcpApi } from '../../../bridge/api/mcp';
import { queryKeys } from '../../../bridge/queryKeys';
import { useCommand } from '../../../bridge/useCommand';
import { useLanguage } from '../../../i18n/useT';
import { showToast } from '../../../stores/toast';
import { Button, Card } from '../../../ui';
import { copyText } from './copyText';
import { type McpShown, claudeCommand, clientConfig, DEFAULT_MCP_URL, MCP_POLL_MS, mcpFailureText, mcpShown, mcpTexts } from './mcpModel';
import { SnippetBlock } from './SnippetBlock';

const PILL_TONES: Record<McpShown, string> = {
  stopped: 'bg-t3/10 text-t3',
  running: 'bg-ok/10 text-ok',
  sign_in: 'bg-accent/10 text-accent',
  restart: 'bg-accent/10 text-accent',
};

/** Starts and stops the local MCP server and, while it runs, shows how outside agents connect to it. */
export function McpPanel() {
  const texts = mcpTexts(useLanguage());
  // A failed read keeps the last known status.
  const status = useQuery({ queryKey: queryKeys.mcpStatus(), queryFn: () => mcpApi.mcpStatus(), refetchInterval: MCP_POLL_MS }).data;
  const running = status?.running ?? false;
  const shown = mcpShown(status);
  const url = status?.url ?? DEFAULT_MCP_URL;
  const toggle = useCommand((stop: boolean) => (stop ? mcpApi.mcpStop() : mcpApi.mcpStart()), {
    invalidate: [queryKeys.mcpStatus()],
    errorToast: (rejection) => ({ text: mcpFailureText(rejection), type: 'error' }),
  });
  const copy = (text: string) =>
    void copyText(text).then(
      () => showToast(texts.copied, 'success'),
      () => showToast(texts.copyFailed, 'error'),
    );

  return (
    <Card>
      <div data-mcp={shown} className="flex items-center justify-between">
        <h2 className="text-[15px] font-bold">{texts.title}</h2>
        <span className={`rounded-full px-2.5 py-0.5 text-[11px] ${PILL_TONES[shown]}`}>{texts[shown]}</span>
      </div>
      <p className="mt-2 text-[12px] leading-relaxed text-t3">{texts.description}</p>
      {(shown === 'sign_in' || shown === 'restart') && (
        <p data-mcp-hint role="status" className="mt-2 text-[12px] leading-relaxed text-accent">
          {shown === 'sign_in' ? texts.signInHint : texts.restartHint}
        </p>
      )}
      <div className="mt-4 flex items-center gap-3">
        <Button
          variant={running ? 'danger' : 'primary'}
          action={running ? 'stop' : 'start'}
          disabled={toggle.pending}
          onClick={() => void toggle.run(running)}
        >
          {toggle.pending ? '…' : running ? texts.stop : texts.start}
        </Button>
        {running && (
          <span data-mcp-url className="font-mono text-[12px] text-t2">
            {url}
          </span>
        )}
      </div>
      {running && (
        <div className="mt-4 flex flex-col gap-3 border-t border-line pt-4">
          <SnippetBlock label={texts.claudeLabel} copyLabel={texts.copyCommand} text={claudeCommand(url)} onCopy={copy} />
          <SnippetBlock label={texts.genericLabel} copyLabel={texts.copyConfig} text={clientConfig(url)} onCopy={copy} />
        </div>
      )}
    </Card>
  );
}
