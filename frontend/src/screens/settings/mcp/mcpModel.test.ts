import { describe, expect, it } from 'vitest';
import { CommandRejection } from '../../../bridge/transport';
import { languageStore } from '../../../i18n/language';
import { claudeCommand, clientConfig, mcpFailureText, mcpTexts } from './mcpModel';

describe('MCP panel texts', () => {
  const url = 'http://127.0.0.1:52333';

  it('builds the Claude Code line and the eight-line client configuration', () => {
    expect(claudeCommand(url)).toBe('claude mcp add --transport http velmora http://127.0.0.1:52333');
    const config = clientConfig(url);
    expect(config.split('\n')).toEqual([
      '{',
      '  "mcpServers": {',
      '    "velmora": {',
      '      "type": "http",',
      '      "url": "http://127.0.0.1:52333"',
      '    }',
      '  }',
      '}',
    ]);
  });

  it.each([
    [new CommandRejection('E_MCP', '请先登录后再开启 MCP 服务'), 'MCP 服务操作失败: 请先登录后再开启 MCP 服务'],
    [new CommandRejection('E_PATH', ''), '文件路径不可用'],
    [new CommandRejection(undefined, 'bridge closed'), 'MCP 服务操作失败: bridge closed'],
  ])('a failure %j reads %s', (rejection, text) => {
    languageStore.setState({ lang: 'zh-CN' });
    expect(mcpFailureText(rejection)).toBe(text);
  });

  it.each([
    ['en-US', 'MCP Server', 'Stopped'],
    ['en', 'MCP Server', 'Stopped'],
    ['zh-CN', 'MCP 服务', '已停止'],
  ])('in %s reads %s', (lang, title, stopped) => {
    expect(mcpTexts(lang)).toMatchObject({ title, stopped });
  });
});
