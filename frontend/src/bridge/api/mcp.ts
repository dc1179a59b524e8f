import { invokeCommand as call } from '../invoke';

/** What a running server lacks to go on serving the account: a sign-in of Velmora's, or a restart. */
export type McpNeeds = 'sign_in' | 'restart';

export interface McpStatus {
  running: boolean;
  host: string;
  /** Null while nothing is lacking (and whenever no server runs). */
  needs: McpNeeds | null;
  port: number;
  url: string;
}

/** The local MCP server. */
export const mcpApi = {
  mcpStatus: () => call<McpStatus>('mcp_status'),
  mcpStart: (port?: number) => call<McpStatus>('mcp_start', { port }),
  mcpStop: () => call<McpStatus>('mcp_stop'),
};
