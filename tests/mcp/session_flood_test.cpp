// A local program flooding the server with sessions takes no place from another client: its
// sessions' connections trickling requests give way to a working connection, and a flood of new
// sessions forgets its own before another client's live session.
#include "mcp_process.h"
#include "support/mcp_client.h"
#include "trickling_sessions.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Past this a request that began arriving counts as trickling, not as one being sent.
constexpr auto kPastFairChance = 1500ms;

std::string label(const TricklingSessions::Plan& plan) {
    return std::string(plan.proven_first ? "after a whole initialize" : "as the first request") + ", trickling its " +
           (plan.trickled == TricklingSessions::Part::Head ? "head" : "body");
}

std::string spread_of(std::vector<double> times) {
    std::ranges::sort(times);
    return "min " + std::to_string(times.front()) + " ms, median " + std::to_string(times[times.size() / 2]) +
           " ms, max " + std::to_string(times.back()) + " ms";
}

TEST(SessionFloodTest, TricklingSessionsLeaveAnotherClientsCallsAnswered) {
    using Part = TricklingSessions::Part;
    const std::vector<TricklingSessions::Plan> plans = {
        {256, true, Part::Head},
        {256, true, Part::Body},
        {256, false, Part::Head},
        {256, false, Part::Body},
    };
    for (const auto& plan : plans) {
        TempDir dir;
        McpProcess mcp{McpProcess::Config{"", "", dir / "work"}};
        McpClient other(mcp.port());
        other.initialize();
        ASSERT_TRUE(other.request("tools/list").contains("result")) << label(plan);

        const TricklingSessions flood(mcp.port(), plan);
        std::this_thread::sleep_for(kPastFairChance);
        std::vector<double> times;
        for (int call = 0; call < 6; ++call) {
            const auto start = std::chrono::steady_clock::now();
            const auto res = other.post({{"jsonrpc", "2.0"}, {"id", other.next_id()}, {"method", "tools/list"}});
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ASSERT_TRUE(res) << label(plan) << ", call " << call << ": " << httplib::to_string(res.error());
            EXPECT_EQ(res->status, 200) << label(plan) << ", call " << call << ": " << res->body;
        }
        std::cout << label(plan) << ": 6 calls, " << spread_of(times) << "\n";
    }
}

// How a flooding program sets up each of its sessions.
struct Flood {
    std::string name;
    bool acknowledges;  // sends notifications/initialized, as a client does
};

TEST(SessionFloodTest, NewSessionsForgetTheirOwnBeforeAnotherClientsLiveSession) {
    const std::vector<Flood> floods = {{"initialize only", false}, {"initialize and its acknowledgement", true}};
    for (const auto& flood : floods) {
        TempDir dir;
        McpProcess mcp{McpProcess::Config{"", "", dir / "work"}};
        McpClient other(mcp.port());
        other.initialize();
        ASSERT_TRUE(other.request("tools/list").contains("result")) << flood.name;

        // One connection carries the whole flood, each message under the session it names.
        McpClient flooder(mcp.port());
        const auto in_session = [&](const std::string& id, const json& message) {
            auto res = flooder.post(message, {{"Mcp-Session-Id", id}});
            return res ? res->status : -1;
        };
        std::vector<std::string> opened;
        for (int i = 0; i < 1000; ++i) {
            auto res = flooder.post({{"jsonrpc", "2.0"},
                                     {"id", 1},
                                     {"method", "initialize"},
                                     {"params", {{"protocolVersion", "2025-06-18"}}}});
            ASSERT_TRUE(res && res->status == 200) << flood.name << ", session " << i;
            opened.push_back(res->get_header_value("Mcp-Session-Id"));
            if (flood.acknowledges)
                ASSERT_EQ(in_session(opened.back(), {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}), 202)
                    << flood.name << ", session " << i;
        }

        EXPECT_TRUE(other.request("tools/list").contains("result")) << flood.name;
        const json ping = {{"jsonrpc", "2.0"}, {"id", 9}, {"method", "ping"}};
        EXPECT_EQ(in_session(opened.front(), ping), 404) << flood.name << ": the flood's oldest session gives way";
        EXPECT_EQ(in_session(opened.back(), ping), 200) << flood.name << ": the flood's newest session stays";
    }
}

}  // namespace
}  // namespace velmora::mcp_test
