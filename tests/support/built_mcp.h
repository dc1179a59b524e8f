#pragma once
// Starting the built MCP server through the workbench's own command, as the run command does.
namespace velmora::test_support {

// Makes the built velmora-mcp findable on PATH, as an installed one would be.
void put_built_mcp_on_path();
// A loopback port that no program held when asked, for a server to be started on.
int free_port();

}  // namespace velmora::test_support
