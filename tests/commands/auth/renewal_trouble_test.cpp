#include "queue/task_status.h"
#include "secure/tokens.h"
#include "support/app_fixture.h"
#include "support/built_mcp.h"
#include "support/devcloud_process.h"
#include "support/test_limit.h"

#include <chrono>
#include <thread>

namespace velmora {

// Signed in through the real command against a stand-in whose jobs are still running at their
// first answer (so the worker polls), with the MCP server running.
class RenewalTrouble : public AppFixture {
protected:
    RenewalTrouble() {
        test_support::put_built_mcp_on_path();
        ok("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
        cloud.post_control("/__dev/users",
                           {{"email", "director@example.com"}, {"password", "secret-pass"}, {"credits", 100000}});
        ok("auth_login", {{"email", "director@example.com"}, {"password", "secret-pass"}});
        cloud.post_control("/__dev/jobs/config", {{"timing", "polls"}, {"polls", 1}});
        ok("mcp_start", {{"port", test_support::free_port()}});
        const std::string project = ok("project_create", {{"input", {{"title", "Night Train"}}}})["id"];
        episode = ok("episode_create", {{"projectId", project}})["id"];
    }
    ~RenewalTrouble() override { ok("mcp_stop"); }

    std::string new_shot() {
        const std::string shot = ok("shot_create", {{"episodeId", episode}})["id"];
        ok("shot_update", {{"id", shot}, {"patch", {{"action_prompt", "A night train crosses a bridge"}}}});
        return shot;
    }
    // The task's status once it left the active ones; "(still active)" when it did not within the test's limit.
    std::string end_of(const std::string& task) {
        const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& t : ok("task_list"))
                if (t["id"] == task && !queue::is_active_status(t["status"].get<std::string>())) return t["status"];
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "(still active)";
    }
    // The stand-in's requests since `from` (a journal sequence number) as "METHOD route status".
    std::vector<std::string> requests_since(int64_t from, const std::string& route) {
        std::vector<std::string> out;
        for (const auto& e : cloud.journal())
            if (e["seq"].get<int64_t>() > from && e["route"] == route)
                out.push_back(e["method"].get<std::string>() + " " + route + " " +
                              std::to_string(e["status"].get<int>()));
        return out;
    }
    int64_t journal_end() {
        const Json all = cloud.journal();
        return all.empty() ? 0 : all.back()["seq"].get<int64_t>();
    }

    test_support::DevcloudProcess cloud;
    std::string episode;
};

// The worker's poll is refused and the renewal then meets trouble at the service: the task rides
// it out to its one take, Velmora stays signed in, and the MCP server needs nothing.
TEST_F(RenewalTrouble, APassingFailureOfTheRenewalEndsNeitherTheTaskNorTheSignIn) {
    struct Case {
        const char* name;
        Json refresh;  // the refresh route's answer
        int status;    // as journalled; 0: the connection was dropped
    };
    const Case cases[] = {
        {"service unavailable", {{"status", 503}, {"body", {{"message", "down"}}}}, 503},
        {"asked too often", {{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}}}}, 429},
        {"connection lost", {{"drop", true}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = new_shot();
        const auto before = secure::load_tokens();
        ASSERT_TRUE(before);
        const int64_t mark = journal_end();
        cloud.post_control(
            "inject", {{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"status", 401}, {"body", {{"code", "E_AUTH"}}}});
        Json refresh = c.refresh;
        refresh["path"] = "/v1/auth/refresh";
        cloud.post_control("inject", refresh);

        const std::string task = ok("shot_generate", {{"shotId", shot}});
        EXPECT_EQ(end_of(task), "succeeded");
        EXPECT_EQ(requests_since(mark, "/api/v1/ai/jobs"), std::vector<std::string>{"POST /api/v1/ai/jobs 200"});
        EXPECT_EQ(requests_since(mark, "/api/v1/auth/refresh"),
                  std::vector<std::string>{"POST /api/v1/auth/refresh " + std::to_string(c.status)});
        EXPECT_EQ(ok("take_list", {{"shotId", shot}}).size(), 1u);

        EXPECT_EQ(ok("auth_status")["logged_in"], true);
        const auto after = secure::load_tokens();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->access, before->access);
        EXPECT_EQ(after->refresh, before->refresh);
        const Json mcp = ok("mcp_status");
        EXPECT_EQ(mcp["running"], true);
        EXPECT_EQ(mcp["needs"], nullptr);
    }
}

// The service itself refuses the renewal, in its own words with or without a message: the sign-in
// ends there. The account's status reads signed out, no later request tries the renewal again, and
// the MCP server asks for a sign-in.
TEST_F(RenewalTrouble, TheServicesOwnRefusalOfTheRenewalEndsTheSignIn) {
    struct Case {
        const char* name;
        int status;
        Json body;
    };
    const Case cases[] = {
        {"its code alone", 403, {{"code", "E_AUTH"}}},
        {"its code, the message null", 403, {{"code", "E_AUTH"}, {"message", nullptr}}},
        {"its code and message", 401, {{"code", "E_AUTH"}, {"message", "refresh token revoked"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ok("auth_login", {{"email", "director@example.com"}, {"password", "secret-pass"}});
        ASSERT_EQ(ok("mcp_status")["needs"], nullptr);
        const int64_t mark = journal_end();
        cloud.post_control("tokens/expire", {{"email", "director@example.com"}});
        cloud.post_control(
            "inject",
            {{"method", "POST"}, {"path", "/v1/auth/refresh"}, {"times", -1}, {"status", c.status}, {"body", c.body}});

        EXPECT_EQ(fails("orders_list")["code"], "E_AUTH_EXPIRED");
        EXPECT_EQ(ok("auth_status")["logged_in"], false);
        EXPECT_FALSE(secure::load_tokens());
        EXPECT_EQ(fails("orders_list")["code"], "E_NOT_LOGGED_IN");
        const std::string refused = "POST /api/v1/auth/refresh " + std::to_string(c.status);
        EXPECT_EQ(requests_since(mark, "/api/v1/auth/refresh"), (std::vector<std::string>{refused, refused}))
            << "one renewal by the request, one by the status, then none";
        EXPECT_EQ(ok("mcp_status")["needs"], "sign_in");
        cloud.post_control("inject/clear");
    }
}

}  // namespace velmora
