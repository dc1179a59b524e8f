// The server started as the workbench starts it, with the workbench's channel on its standard
// input; the test plays the workbench's end. A refused token is renewed by asking the workbench
// (never with a refresh token of the server's own), a token handed over meanwhile is taken up by
// the next request, and a sign-in that cannot be renewed is said as such.
#include "core/line_channel.h"
#include "mcp_cloud_fixture.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class SignInRenewalTest : public McpCloudTest {
protected:
    SignInRenewalTest() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        workbench = std::make_unique<LineChannel>(fds[0]);
        start_mcp(token, {}, fds[1]);
        ::close(fds[1]);
    }
    ~SignInRenewalTest() override {
        client.reset();
        mcp.reset();
        ::close(workbench->fd());
    }

    // The next line the server sent the workbench ("" when none came within 30 s).
    std::string next_request() {
        while (pending.empty()) {
            pollfd ready{workbench->fd(), POLLIN, 0};
            if (::poll(&ready, 1, 30'000) != 1) return "";
            const auto lines = workbench->read();
            if (!lines) return "";
            pending.insert(pending.end(), lines->begin(), lines->end());
        }
        std::string line = pending.front();
        pending.erase(pending.begin());
        return line;
    }
    // Calls list_voices while the workbench answers the server's next request with `answer`;
    // expects that request to be the renewal of the first token.
    json voices_with_workbench_answering(const std::string& answer) {
        auto workbench_side = std::async(std::launch::async, [&] {
            const std::string asked = next_request();
            workbench->send(answer);
            return asked;
        });
        const json result = client->call_tool("list_voices", json::object());
        EXPECT_EQ(workbench_side.get(), "renew " + token);
        return result;
    }
    // A new access token of the account, as a renewal gives one.
    std::string fresh_token() {
        return cloud.post_control("users",
                                  {{"email", "agent@example.com"}, {"tokens", true}})["tokens"]["access_token"];
    }
    // The bearer tokens of the service's requests for the voice list, oldest first.
    std::vector<std::string> voice_list_tokens() const {
        std::vector<std::string> out;
        for (const auto& e : requests("GET", "/api/v1/ai/voices")) out.push_back(e["token"]);
        return out;
    }

    std::unique_ptr<LineChannel> workbench;
    std::vector<std::string> pending;
};

TEST_F(SignInRenewalTest, ARefusedTokenIsRenewedByTheWorkbenchAndTheCallIsSentAgain) {
    ASSERT_EQ(client->call_tool("list_voices", json::object())["isError"], false);
    cloud.post_control("tokens/expire", {{"email", "agent@example.com"}});

    const std::string renewed = fresh_token();
    const json result = voices_with_workbench_answering("token " + renewed);
    EXPECT_EQ(result["isError"], false) << result.dump();
    EXPECT_EQ(voice_list_tokens(), (std::vector<std::string>{token, token, renewed}));
    // The server never renews by itself.
    EXPECT_TRUE(requests("POST", "/api/v1/auth/refresh").empty());

    // The next call starts with the renewed token.
    EXPECT_EQ(client->call_tool("list_voices", json::object())["isError"], false);
    EXPECT_EQ(voice_list_tokens().back(), renewed);
    EXPECT_EQ(mcp->output().find(renewed), std::string::npos);
}

// What the workbench answers when it has no renewed token, and what the agent then reads.
TEST_F(SignInRenewalTest, AWorkbenchThatCannotRenewIsToldToTheAgent) {
    struct Case {
        std::string answer;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"refused E_AUTH_EXPIRED", "E_AUTH_EXPIRED: Velmora's sign-in has expired: sign in to Velmora again"},
        {"refused E_NETWORK", "E_NETWORK: Velmora could not renew its sign-in just now; try again"},
        {"refused E_NOT_LOGGED_IN", "E_NOT_LOGGED_IN: Velmora is signed out: sign in to Velmora"},
    };
    cloud.post_control("tokens/expire", {{"email", "agent@example.com"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const json result = voices_with_workbench_answering(c.answer);
        EXPECT_EQ(result["isError"], true);
        EXPECT_TRUE(result_texts(result).at(0).starts_with(c.text)) << result.dump();
    }
}

// Signed out, a call asks the workbench for a sign-in taken since, and reaches the service only
// with one.
TEST_F(SignInRenewalTest, SignedOutACallAsksForANewSignInBeforeReachingTheService) {
    // Refused by the service too: the first call asks the workbench, whichever it learns first.
    cloud.post_control("tokens/expire", {{"email", "agent@example.com"}});
    workbench->send("signed-out");
    // The answer follows that line on the stream: once it came, the server knows it is signed out.
    const json first = voices_with_workbench_answering("refused E_NOT_LOGGED_IN");
    EXPECT_TRUE(result_texts(first).at(0).starts_with("E_NOT_LOGGED_IN: Velmora is signed out")) << first.dump();

    const size_t sent = voice_list_tokens().size();
    const json refused = voices_with_workbench_answering("refused E_NOT_LOGGED_IN");
    EXPECT_TRUE(result_texts(refused).at(0).starts_with("E_NOT_LOGGED_IN: Velmora is signed out")) << refused.dump();
    EXPECT_EQ(voice_list_tokens().size(), sent);

    const std::string signed_in = fresh_token();
    const json result = voices_with_workbench_answering("token " + signed_in);
    EXPECT_EQ(result["isError"], false) << result.dump();
    EXPECT_EQ(voice_list_tokens().size(), sent + 1);
    EXPECT_EQ(voice_list_tokens().back(), signed_in);
}

// A generation in flight while the workbench hands over a renewed token goes on undisturbed; the
// requests after the hand-over carry the new token.
TEST_F(SignInRenewalTest, ATokenHandedOverDuringACallDisturbsItNot) {
    McpClient caller(mcp->port(), client->session_id());
    auto answer = std::async(std::launch::async, [&] {
        return caller.call_tool("generate_image", {{"prompt", "a harbour at noon [[manual]]"}});
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (requests("POST", "/api/v1/ai/jobs").empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no job was posted";
        std::this_thread::sleep_for(20ms);
    }
    const auto post = requests("POST", "/api/v1/ai/jobs").at(0);
    const std::string renewed = fresh_token();
    workbench->send("token " + renewed);
    const std::string id = post["response"]["id"];
    cloud.post_control("jobs/complete", {{"id", id}});

    const json result = answer.get();
    EXPECT_EQ(result["isError"], false) << result.dump();
    EXPECT_EQ(post["token"], token);
    const auto polls = requests("GET", "/api/v1/ai/jobs/" + id);
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back()["token"], renewed);
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

}  // namespace
}  // namespace velmora::mcp_test
