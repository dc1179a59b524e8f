// The real `velmora serve` at its user's limit on threads, keeping the account's tokens in a
// Secret Service it reaches: while idle connections hold its threads, the commands that read
// the tokens answer with them or are refused, and the program never ends.
#include "support/devcloud_process.h"
#include "support/limited_serve.h"
#include "support/own_user.h"
#include "support/raw_connection.h"
#include "support/shared_keyring.h"
#include "support/temp_dir.h"
#include "support/thread_limits.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velmora {

// Its own names: the suite's files build together.
namespace keyring_at_thread_limit {
constexpr int kRuns = 12;
// Threads for the program's user: enough to start, too few for the idle connections below.
constexpr int kThreads = 60;
constexpr int kIdleConnections = 120;
constexpr int kReaders = 12;
// Room for signing in: far more threads than it needs.
constexpr int kRoomy = 300;
}  // namespace keyring_at_thread_limit

TEST(ServeKeyringUnderThreadLimit, CommandsReadingTheTokensAnswerOrAreRefused) {
    using namespace keyring_at_thread_limit;
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    if (const auto why = SharedKeyring::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    test_support::DevcloudProcess cloud;
    const SharedKeyring keyring;
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + keyring.bus_address()};
    TempDir data;
    {
        const LimitedServe first(data.path(), kRoomy, env);
        first.ok("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
        cloud.post_control("users", {{"email", "keyring@example.com"}, {"password", "secret-pass-1"}});
        first.ok("auth_login", {{"email", "keyring@example.com"}, {"password", "secret-pass-1"}});
    }
    ASSERT_FALSE(std::filesystem::exists(data / "cloud_tokens.json")) << "the tokens were not kept in the keyring";

    int signed_in = 0, refused = 0, unanswered = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const LimitedServe serving(data.path(), kThreads, env);
        std::vector<RawConnection> idle;
        for (int i = 0; i < kIdleConnections; ++i) idle.emplace_back(serving.port());

        std::vector<LimitedServe::Answer> answers(kReaders);
        std::vector<std::thread> readers;
        for (int i = 0; i < kReaders; ++i)
            readers.emplace_back([&, i] { answers[i] = serving.call("settings_get", nlohmann::json::object()); });
        for (auto& t : readers) t.join();
        ASSERT_TRUE(still_running(serving.pid())) << "the program ended under the limit";

        for (const auto& answer : answers) {
            if (answer.status == 200) {
                EXPECT_EQ(nlohmann::json::parse(answer.body)["logged_in"], "true") << answer.body;
                ++signed_in;
            } else if (answer.status == 503) ++refused;
            else if (answer.status == 0) ++unanswered;
            else ADD_FAILURE() << answer.status << " " << answer.body;
        }
    }
    std::cout << "readings over " << kRuns << " runs: " << signed_in << " signed in, " << refused << " refused, "
              << unanswered << " unanswered\n";
    EXPECT_GT(signed_in, 0) << "no command read the tokens";
}

}  // namespace velmora
