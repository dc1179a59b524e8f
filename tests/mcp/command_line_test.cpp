// The command line the workbench uses ("--http --port N", either order) and clear refusals of
// anything else, so a failed start is visible in the server's output.
#include "mcp_process.h"
#include "support/devcloud_process.h"
#include "support/test_limit.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace velmora::mcp_test {
namespace {

TEST(CommandLineTest, PortMayComeBeforeHttp) {
    TempDir dir;
    McpProcess::Config config{"", "", dir / "work"};
    config.args = {"--port", "0", "--http"};
    McpProcess mcp(config);
    httplib::Client http("127.0.0.1", mcp.port());
    auto res = http.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(CommandLineTest, BadArgumentsExitWithUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "0"},
        {"--http", "--port"},
        {"--http", "--port", "65536"},
        {"--http", "--port", "12ab"},
        {"--http", "--job-timeout", "0"},
        {"--http", "--foreign-answer-limit", "0"},
        {"--http", "--stdio"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {VELMORA_MCP_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = test_support::run_command(argv);
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_NE(r.output.find("usage: velmora-mcp --http"), std::string::npos) << r.output;
    }
}

TEST(CommandLineTest, TakenPortFailsAtOnce) {
    TempDir dir;
    McpProcess first(McpProcess::Config{"", "", dir / "work"});
    // Bounded: a server that shared the port instead of failing would run on.
    const auto r = test_support::run_command({"timeout", std::to_string(kTestLimit.count()), VELMORA_MCP_BIN, "--http",
                                              "--port", std::to_string(first.port())});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos)
        << r.output;
}

}  // namespace
}  // namespace velmora::mcp_test
