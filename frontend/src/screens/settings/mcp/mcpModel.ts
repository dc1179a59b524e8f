import type { McpStatus } from '../../../bridge/api/mcp';
import { errorWithDetail } from '../../../bridge/errorMessage';
import type { CommandRejection } from '../../../bridge/transport';

export const MCP_POLL_MS = 4000;
/** What the panel shows before the first status answer: the native side's default port. */
export const DEFAULT_MCP_URL = 'http://127.0.0.1:52333';

/** The line that adds the server to Claude Code. */
export function claudeCommand(url: string): string {
  return `claude mcp add --transport http velmora ${url}`;
}

/** The configuration other HTTP MCP clients (Codex, Cursor) take. */
export function clientConfig(url: string): string {
  return JSON.stringify({ mcpServers: { velmora: { type: 'http', url } } }, null, 2);
}

/** A failed start or stop: the text of its code (of "E_MCP" when it has none), with the native side's reason beside it. */
export function mcpFailureText(rejection: CommandRejection): string {
  return errorWithDetail(rejection, 'errors.E_MCP');
}

/** What the panel shows of the server: stopped, running, or running but lacking a sign-in or a restart. */
export type McpShown = 'stopped' | 'running' | 'sign_in' | 'restart';

export function mcpShown(status: McpStatus | undefined): McpShown {
  if (!status?.running) return 'stopped';
  return status.needs ?? 'running';
}

// The panel keeps its own texts in both languages rather than in the translation tables.
const zh = {
  title: 'MCP 服务',
  running: '运行中',
  stopped: '已停止',
  sign_in: '需重新登录',
  restart: '需重启',
  signInHint: '星澜的登录已失效，AI 工具暂时调用不了 MCP 服务。在星澜重新登录后，服务会自动接着使用新的登录，无需重启。',
  restartHint: 'MCP 服务没能拿到续期后的登录，AI 工具暂时调用不了它。请点“停止”，再点“启动”。',
  description:
    '把星澜的全套 AI 能力(一键成片 / 文生图 / 文生视频 / 配音 / 字幕)作为本地服务提供给 Claude Code、Codex 等 AI 工具,自动使用当前登录账号。',
  start: '启动',
  stop: '停止',
  claudeLabel: 'Claude Code 接入',
  copyCommand: '复制命令',
  genericLabel: '通用 HTTP MCP 客户端(Codex / Cursor 等)',
  copyConfig: '复制配置',
  copied: '已复制',
  copyFailed: '复制失败',
};

export type McpTexts = typeof zh;

const en: McpTexts = {
  title: 'MCP Server',
  running: 'Running',
  stopped: 'Stopped',
  sign_in: 'Sign in again',
  restart: 'Restart needed',
  signInHint:
    "Velmora's sign-in has ended, so AI tools cannot use the MCP server for now. Sign in to Velmora again and the server goes on with the new sign-in, no restart needed.",
  restartHint: 'The MCP server could not be handed the renewed sign-in, so AI tools cannot use it for now. Press Stop, then Start.',
  description:
    "Expose Velmora's full AI toolset (one-click film, image/video/voice/subtitles) as a local server for Claude Code, Codex, etc. — using your current account.",
  start: 'Start',
  stop: 'Stop',
  claudeLabel: 'Claude Code',
  copyCommand: 'Copy command',
  genericLabel: 'Generic HTTP MCP (Codex / Cursor…)',
  copyConfig: 'Copy config',
  copied: 'Copied',
  copyFailed: 'Copy failed',
};

export function mcpTexts(lang: string): McpTexts {
  return lang.startsWith('en') ? en : zh;
}
