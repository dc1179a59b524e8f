// The server answers only loopback names and origins (DNS-rebinding protection), its health
// URL answers as the workbench's readiness check expects, and it holds up under what a hostile
// local program can do to its connections.
#include "mcp_process.h"
#include "support/mcp_client.h"
#include "support/oversized_request.h"
#include "support/raw_connection.h"
#include "support/test_limit.h"
#include "support/thread_limits.h"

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
    http.set_read_timeout(kTestLimit);  // the answer is due at once; this only bounds a failure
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

// A request that runs on without end is answered early and the server stays small while the
// client keeps sending; a body without a session is taken only as large as an initialize, and
// a chunked body's size line is held to a line's size.
TEST_F(HttpGuardTest, EndlessRequestsAreCutOffAndMemoryStaysBounded) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(mcp.port()) + "\r\n";
    httplib::Client http("127.0.0.1", mcp.port());
    McpClient agent(mcp.port());
    agent.initialize();
    expect_cut_off(
        mcp.port(), mcp.pid(),
        {
            {"a request line", "POST /", "HTTP/1.1 414 URI Too Long"},
            {"a header line",
             "POST / HTTP/1.1\r\n" + host + "Mcp-Session-Id: ", "HTTP/1.1 431 Request Header Fields Too Large"},
            {"a body without a session",
             "POST / HTTP/1.1\r\n" + host +
                 "Content-Type: application/json\r\nContent-Length: " + std::to_string(3 << 20) + "\r\n\r\n",
             "HTTP/1.1 413 Payload Too Large"},
            {"a chunked body without a session", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
             "HTTP/1.1 413 Payload Too Large"},
            {"a chunk-size line in a session",
             "POST / HTTP/1.1\r\n" + host + "Mcp-Session-Id: " + agent.session_id() +
                 "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
             "HTTP/1.1 400 Bad Request"},
        },
        [&] {
            auto health = http.Get("/health");
            ASSERT_TRUE(health);
            EXPECT_EQ(health->status, 200);
        });
}

// Only a valid MCP session proves a connection: however many sockets hold a health check, a
// client still initializes and calls on its own connection.
TEST_F(HttpGuardTest, HealthChecksDoNotLockOutAClient) {
    const std::string health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(mcp.port()) + "\r\n\r\n";
    std::vector<RawConnection> held;
    for (int i = 0; i < 300; ++i) {
        held.emplace_back(mcp.port()).send(health);
        held.back().answer(11);  // {"ok":true}
    }
    httplib::Client http("127.0.0.1", mcp.port());
    auto init = http.Post("/", {{"Accept", "application/json"}},
                          R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
                          "application/json");
    ASSERT_TRUE(init);
    ASSERT_EQ(init->status, 200);
    auto tools =
        http.Post("/", {{"Accept", "application/json"}, {"Mcp-Session-Id", init->get_header_value("Mcp-Session-Id")}},
                  R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", "application/json");
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->status, 200);
}

// One client holding a session on each of more connections than the server keeps for proven
// ones locks no one out: the connection idle the longest gives way (its session stays valid),
// and the answer that hands out a session is kept by no cache.
TEST_F(HttpGuardTest, ConnectionsOfOneClientGiveWayIdlestFirst) {
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";
    httplib::Client other("127.0.0.1", mcp.port());
    const auto first = other.Post("/", {{"Accept", "application/json"}}, initialize, "application/json");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");

    const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(mcp.port()) +
                                "\r\nAccept: application/json\r\nContent-Type: application/json\r\n"
                                "Content-Length: " +
                                std::to_string(initialize.size()) + "\r\n\r\n" + initialize;
    std::vector<RawConnection> held;
    for (int i = 0; i < 300; ++i) {
        held.emplace_back(mcp.port()).send(request);
        const std::string answer = held.back().answer(first->body.size());
        ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << i << ": " << answer;
    }
    McpClient latecomer(mcp.port());
    latecomer.initialize();
    EXPECT_FALSE(latecomer.request("tools/list")["result"]["tools"].empty());

    EXPECT_TRUE(held.front().closed_by_server()) << "the connection idle the longest stays";
    EXPECT_FALSE(held.back().closed_by_server()) << "the latest connection went";
    McpClient returning(mcp.port(), first->get_header_value("Mcp-Session-Id"));
    EXPECT_TRUE(returning.request("tools/list").contains("result")) << "a session lost with its connection";
}

}  // namespace

// Idle connections past what the system lets the server start threads for are refused one by
// one, making room as they come; the health check and an agent's session still find a thread.
class McpUnderThreadLimit : public ::testing::TestWithParam<ThreadLimit> {};

TEST_P(McpUnderThreadLimit, StaysUpAndAnswersAnAgent) {
    const ThreadLimit limit = GetParam();
    if (const auto why = why_not_imposable(limit); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    hand_over(dir.path(), limit);
    McpProcess mcp{McpProcess::Config{"", "", dir / "work", {"--http", "--port", "0"}, launcher_for(limit)}};
    impose(limit, mcp.pid());

    std::vector<RawConnection> idle;
    for (int i = 0; i < 400; ++i) idle.emplace_back(mcp.port());
    // Idle connections send nothing, so only a limit on threads closes them meanwhile (400 are
    // within the ceiling, and the budget is kept only as connections come and go).
    EXPECT_GT(closed_by_server(idle), 0) << "the limit was never reached";
    ASSERT_TRUE(still_running(mcp.pid()));

    httplib::Client http("127.0.0.1", mcp.port());
    const auto health = http.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    McpClient agent(mcp.port());
    agent.initialize();
    EXPECT_TRUE(agent.request("tools/list").contains("result"));
    EXPECT_TRUE(still_running(mcp.pid()));
}

INSTANTIATE_TEST_SUITE_P(Limits, McpUnderThreadLimit,
                         ::testing::Values(ThreadLimit::AddressSpace, ThreadLimit::UserProcesses),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace velmora::mcp_test
