// A job belongs to the account that posted it. Velmora signed in to another account meanwhile
// (its token handed over the channel) makes the job's polls meet "not found": the call waits for
// the account's sign-in, and goes on once it is handed over again.
#include "workbench_end.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class AccountSwitchTest : public WorkbenchChannelTest {
protected:
    AccountSwitchTest() : other(register_account("other@example.com")) {}

    // Starts an agent's generate_video, through the public SDK, whose job runs until completed.
    std::future<json> generate_video() {
        return std::async(std::launch::async, [this] {
            return sdk_call_tool("generate_video", {{"prompt", "a lighthouse in fog [[manual]]"}});
        });
    }
    // Waits until the server asked the service whose sign-in `bearer` is (after a "not found").
    void wait_for_account_check(const std::string& bearer) const {
        const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
        for (;;) {
            for (const auto& e : requests("GET", "/api/v1/me"))
                if (e["token"] == bearer) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never asked whose sign-in it holds";
            std::this_thread::sleep_for(50ms);
        }
    }

    // The channel's line handing `access` with the sign-in it belongs to, as Velmora sends it.
    std::string token_line(const std::string& access, const std::string& email) const {
        const json user = cloud.post_control("users", {{"email", email}});
        const json sign_in = {{"service", cloud.base_url()}, {"account_id", user["user_id"]}, {"account_email", email}};
        return "token " + access + " " + sign_in.dump();
    }
    int credits(const std::string& email) const {
        return cloud.post_control("users", {{"email", email}})["credits_balance"];
    }

    std::string other;  // the access token of another account
};

// A job's post on its way while Velmora signs out of its account and into another meets a refused
// token: it is never sent again with the other account's token, and the agent is told nothing was
// posted. Back on the first account, the agent's next call posts the one job.
TEST_F(AccountSwitchTest, APostRefusedAcrossASwitchIsNeverSentUnderTheOtherAccount) {
    cloud.post_control("credits", {{"email", "other@example.com"}, {"set", 5000}});
    hold_posts();
    auto answer = std::async(std::launch::async, [this] {
        return sdk_call_tool("generate_video", {{"prompt", "a lighthouse at dusk"}});
    });
    held_post();
    cloud.post_control("tokens/expire", {{"email", "agent@example.com"}});  // the sign-out ends its token
    workbench->send("signed-out");
    workbench->send(token_line(other, "other@example.com"));
    cloud.post_control("release");

    EXPECT_TRUE(failed_with(answer.get(), "E_NOT_LOGGED_IN", "nothing was posted or charged"));
    for (const auto& post : requests("POST", "/api/v1/ai/jobs")) EXPECT_EQ(post["token"], token);
    EXPECT_TRUE(cloud.get_control("jobs")["items"].empty());
    EXPECT_EQ(credits("other@example.com"), 5000);

    workbench->send(token_line(new_token("agent@example.com"), "agent@example.com"));
    const int before = credits("agent@example.com");
    const json again = sdk_call_tool("generate_video", {{"prompt", "a lighthouse at dusk"}});
    ASSERT_EQ(again["isError"], false) << again.dump();
    EXPECT_EQ(cloud.get_control("jobs")["items"].size(), 1u);
    EXPECT_LT(credits("agent@example.com"), before);
    EXPECT_EQ(credits("other@example.com"), 5000);
}

TEST_F(AccountSwitchTest, TheCallWaitsForTheJobsAccountAndEndsWithItsVideo) {
    auto answer = generate_video();
    const std::string job = posted_job();
    workbench->send("token " + other);
    wait_for_account_check(other);
    EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout) << answer.get().dump();

    workbench->send("token " + token);
    cloud.post_control("jobs/complete", {{"id", job}});
    const json result = answer.get();
    ASSERT_EQ(result["isError"], false) << result.dump();
    EXPECT_EQ(result_texts(result), std::vector<std::string>{(workdir / (job + ".mp4")).string()});
    const auto posts = requests("POST", "/api/v1/ai/jobs");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["token"], token);
    // The agent was told what the call waits for.
    const std::string waiting = "job " + job +
                                " belongs to the account agent@example.com, and Velmora is now signed in to "
                                "other@example.com: waiting until Velmora is signed in to agent@example.com again";
    EXPECT_NE(std::find(result["progress"].begin(), result["progress"].end(), waiting), result["progress"].end())
        << result.dump();
}

// Velmora signs out on its way to another account: the job waits for a sign-in as well.
TEST_F(AccountSwitchTest, ASignOutWhileTheJobRunsIsWaitedOut) {
    auto answer = generate_video();
    const std::string job = posted_job();
    workbench->send("signed-out");
    // The next poll asks Velmora for a sign-in taken since; it has none yet.
    ASSERT_EQ(workbench->next_request(), "renew " + token);
    workbench->send("refused E_NOT_LOGGED_IN");
    EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout) << answer.get().dump();

    workbench->send("token " + token);
    cloud.post_control("jobs/complete", {{"id", job}});
    const json result = answer.get();
    ASSERT_EQ(result["isError"], false) << result.dump();
    EXPECT_EQ(result_texts(result), std::vector<std::string>{(workdir / (job + ".mp4")).string()});
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

TEST_F(AccountSwitchTest, ATimeLimitWhileWaitingNamesTheJobAndItsAccount) {
    start_with_workbench({"--job-timeout", "8"});
    auto answer = generate_video();
    const std::string job = posted_job();
    workbench->send("token " + other);

    EXPECT_TRUE(failed_with(answer.get(), "E_TIMEOUT",
                            "job " + job + " stays at the service " + cloud.base_url() +
                                " (already paid for) with the account agent@example.com: sign in to that account "
                                "in Velmora and read it with get_job"));
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

// The service's own "not found" (its code, with or without a message) is the job's end under the
// account that posted it; when that account could not be learned before posting, the job may be
// another's: the agent is told the account signed in now and not to generate it again.
TEST_F(AccountSwitchTest, NotFoundEndsTheCallSayingWhatIsKnownOfTheJobsAccount) {
    const auto not_found_with = [](const json& body) {
        return json{{"method", "GET"}, {"path", "/v1/ai/jobs/*"}, {"status", 404}, {"body", body}};
    };
    const json not_found = not_found_with({{"code", "E_NOT_FOUND"}, {"message", "job not found"}});
    const json account_unknown = {{"method", "GET"}, {"path", "/v1/me"}, {"status", 503}};
    struct Case {
        std::string name;
        json faults;
        std::vector<std::string> told;  // "<job>" stands for the job's id
    };
    const std::vector<Case> cases = {
        {"under its own account", json::array({not_found}), {"job <job> is no longer found at the service"}},
        {"its code without a message",
         json::array({not_found_with({{"code", "E_NOT_FOUND"}})}),
         {"job <job> is no longer found at the service"}},
        {"its code with a null message",
         json::array({not_found_with({{"code", "E_NOT_FOUND"}, {"message", nullptr}})}),
         {"job <job> is no longer found at the service"}},
        {"its account not known",
         json::array({account_unknown, not_found}),
         {"job <job> is not found under the account agent@example.com that Velmora is signed in to now",
          "do not generate it again"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.post_control("journal/clear");
        cloud.post_control("inject", {{"rules", c.faults}});
        auto answer = generate_video();
        const std::string job = posted_job();
        const json result = answer.get();
        for (std::string told : c.told) {
            if (const size_t at = told.find("<job>"); at != std::string::npos) told.replace(at, 5, job);
            EXPECT_TRUE(failed_with(result, "E_NOT_FOUND", told));
        }
    }
}

}  // namespace
}  // namespace velmora::mcp_test
