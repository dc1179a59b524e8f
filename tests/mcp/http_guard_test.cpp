// The server answers only loopback names and origins (DNS-rebinding protection), and its health
// URL answers as the workbench's readiness check expects.
#include "mcp_process.h"
#include "support/raw_connection.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace velmora::mcp_test {
namespace {

std::string with_port(std::string text, int port) {
    if (const size_t at = text.find("{port}"); at != std::string::npos) text.replace(at, 6, std::to_string(port));
    return text;
}

class HttpGuardTest : public ::testing::Test {
protected:
    TempDir dir;
    McpProcess mcp{McpProcess::Config{"", "", dir / "work"}};
};

TEST_F(HttpGuardTest, HealthAnswersOkOnLoopback) {
    httplib::Client http("127.0.0.1", mcp.port());
    auto res = http.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(nlohmann::json::parse(res->body), nlohmann::json({{"ok", true}}));
}

// Sockets that never send a whole request cannot starve the health check or a real client.
TEST_F(HttpGuardTest, HealthAndClientsAnswerWhileSlowConnectionsAreHeld) {
    const SlowClients slow(mcp.port(), 300, "POST / HTTP/1.1\r\n");
    httplib::Client http("127.0.0.1", mcp.port());
    http.set_read_timeout(std::chrono::seconds(20));  // the answer is due at once; this only bounds a failure
    auto health = http.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto init = http.Post("/", {{"Accept", "application/json"}},
                          R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
                          "application/json");
    ASSERT_TRUE(init);
    EXPECT_EQ(init->status, 200);
    EXPECT_TRUE(init->has_header("Mcp-Session-Id"));
}

TEST_F(HttpGuardTest, ForeignHostOrOriginIsRefused) {
    struct Case {
        std::string host;
        std::optional<std::string> origin;
        int status;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:{port}", std::nullopt, 200},
        {"localhost:{port}", std::nullopt, 200},
        {"LocalHost", std::nullopt, 200},
        {"[::1]:{port}", std::nullopt, 200},
        {"127.0.0.1:{port}", "http://localhost:5173", 200},
        {"127.0.0.1:{port}", "http://127.0.0.1:{port}", 200},
        {"127.0.0.1:{port}", "http://[::1]:8080", 200},
        {"evil.example:{port}", std::nullopt, 403},
        {"127.0.0.1.evil.example", std::nullopt, 403},
        {"localhost:{port}@evil.example", std::nullopt, 403},
        {"[::1].evil.example", std::nullopt, 403},
        {"", std::nullopt, 403},
        {"127.0.0.1:{port}", "http://evil.example", 403},
        {"127.0.0.1:{port}", "http://localhost.evil.example", 403},
        {"127.0.0.1:{port}", "https://evil.example:{port}", 403},
        {"127.0.0.1:{port}", "null", 403},
    };
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";
    httplib::Client http("127.0.0.1", mcp.port());
    for (const auto& c : cases) {
        httplib::Headers headers = {{"Host", with_port(c.host, mcp.port())}, {"Accept", "application/json"}};
        if (c.origin) headers.emplace("Origin", with_port(*c.origin, mcp.port()));
        const std::string label = c.host + " / " + c.origin.value_or("(no origin)");

        auto health = http.Get("/health", headers);
        ASSERT_TRUE(health) << label;
        EXPECT_EQ(health->status, c.status) << label;

        auto init = http.Post("/", headers, initialize, "application/json");
        ASSERT_TRUE(init) << label;
        EXPECT_EQ(init->status, c.status) << label;
        EXPECT_EQ(init->has_header("Mcp-Session-Id"), c.status == 200) << label;
    }
}

}  // namespace
}  // namespace velmora::mcp_test
