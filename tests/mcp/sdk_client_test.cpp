// An outside agent's client: the public TypeScript SDK (tests/e2e/mcp) connects to the real
// server over streamable HTTP, lists its tools and generates an image.
#include "mcp_cloud_fixture.h"

#include <gtest/gtest.h>

namespace velmora::mcp_test {
namespace {

namespace fs = std::filesystem;

class SdkClientTest : public McpCloudTest {};

TEST_F(SdkClientTest, TypeScriptSdkListsToolsAndGeneratesAnImage) {
    ASSERT_TRUE(fs::exists(kSdkCheckDir / "node_modules" / "@modelcontextprotocol" / "sdk"))
        << "the SDK is not installed: run scripts/setup (npm ci in " << kSdkCheckDir << ")";
    const auto run = test_support::run_command({"node", (kSdkCheckDir / "sdk_client_check.mjs").string(), mcp->url()});
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const size_t at = run.output.rfind("{\"protocol\"");
    ASSERT_NE(at, std::string::npos) << run.output;
    const auto summary = nlohmann::json::parse(run.output.substr(at));
    ASSERT_EQ(summary["files"].size(), 1u);
    const fs::path file = summary["files"][0].get<std::string>();
    EXPECT_EQ(file.parent_path(), workdir);
    EXPECT_TRUE(read_file(file).starts_with("\xFF\xD8\xFF"));
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

}  // namespace
}  // namespace velmora::mcp_test
