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

// The panel keeps its own texts in both languages rather than in the translation tables.
const zh = {
  title: 'MCP 服务',
  running: '运行中',
  stopped: '已停止',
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
