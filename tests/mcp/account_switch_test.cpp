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
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            for (const auto& e : requests("GET", "/api/v1/me"))
                if (e["token"] == bearer) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server never asked whose sign-in it holds";
            std::this_thread::sleep_for(50ms);
        }
    }

    std::string other;  // the access token of another account
};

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
    ASSERT_EQ(workbench->next_request(60s), "renew " + token);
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
                            "job " + job +
                                " stays at the service (already paid for) with the account agent@example.com: "
                                "sign in to that account in Velmora and read it with get_job"));
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

// Under the account that posted it, "not found" is the job's end.
TEST_F(AccountSwitchTest, NotFoundUnderTheSameAccountEndsTheCall) {
    cloud.post_control("inject", {{"method", "GET"},
                                  {"path", "/v1/ai/jobs/*"},
                                  {"status", 404},
                                  {"body", {{"code", "E_NOT_FOUND"}, {"message", "job not found"}}}});
    auto answer = generate_video();
    const std::string job = posted_job();
    EXPECT_TRUE(failed_with(answer.get(), "E_NOT_FOUND", "job " + job + " is no longer found at the service"));
}

}  // namespace
}  // namespace velmora::mcp_test
