import { invokeCommand as call } from '../invoke';

export interface McpStatus {
  running: boolean;
  host: string;
  port: number;
  url: string;
}

/** The local MCP server. */
export const mcpApi = {
  mcpStatus: () => call<McpStatus>('mcp_status'),
  mcpStart: (port?: number) => call<McpStatus>('mcp_start', { port }),
  mcpStop: () => call<McpStatus>('mcp_stop'),
};
