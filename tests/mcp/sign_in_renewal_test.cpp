// The server started as the workbench starts it, with the workbench's channel on its standard
// input; the test plays the workbench's end. A refused token is renewed by asking the workbench
// (never with a refresh token of the server's own), a token handed over meanwhile is taken up by
// the next request, and a sign-in that cannot be renewed is said as such.
#include "workbench_end.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class SignInRenewalTest : public WorkbenchChannelTest {
protected:
    // Calls list_voices while the workbench answers the server's next request with `answer`;
    // expects that request to be the renewal of the first token.
    json voices_with_workbench_answering(const std::string& answer) {
        auto workbench_side = std::async(std::launch::async, [&] {
            const std::string asked = workbench->next_request();
            workbench->send(answer);
            return asked;
        });
        const json result = client->call_tool("list_voices", json::object());
        EXPECT_EQ(workbench_side.get(), "renew " + token);
        return result;
    }
    std::string fresh_token() const { return new_token("agent@example.com"); }
    // The bearer tokens of the service's requests for the voice list, oldest first.
    std::vector<std::string> voice_list_tokens() const {
        std::vector<std::string> out;
        for (const auto& e : requests("GET", "/api/v1/ai/voices")) out.push_back(e["token"]);
        return out;
    }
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

// Velmora signed in to another cloud service: the server is handed no token of it, and no call
// reaches the service with the token it holds; each is told to restart the server.
TEST_F(SignInRenewalTest, SignedInToAnotherServiceEveryCallIsToldToRestartTheServer) {
    const std::string restart =
        "E_AUTH: Velmora is now signed in to another cloud service than this MCP server was started for: "
        "restart the MCP server from Velmora's MCP panel";
    workbench->send("other-service");
    // The line is taken on the server's own time: the first call refused so shows it was.
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    while (result_texts(client->call_tool("list_voices", json::object())).at(0) != restart)
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the line was never taken";
    cloud.post_control("journal/clear");

    const std::vector<std::pair<std::string, json>> calls = {
        {"list_voices", json::object()},
        {"generate_video", {{"prompt", "a harbour at dusk"}}},
        {"get_job", {{"job_id", "job_0001"}}},
        {"synthesize_speech", {{"text", "hello"}, {"voice_type", "v1"}}},
    };
    for (const auto& [tool, arguments] : calls) {
        const json result = client->call_tool(tool, arguments);
        EXPECT_EQ(result["isError"], true) << tool;
        EXPECT_EQ(result_texts(result).at(0), restart) << tool;
    }
    EXPECT_EQ(cloud.journal(), json::array()) << "a request reached the service";
}

// A generation in flight while the workbench hands over a renewed token goes on undisturbed; the
// requests after the hand-over carry the new token.
TEST_F(SignInRenewalTest, ATokenHandedOverDuringACallDisturbsItNot) {
    McpClient caller(mcp->port(), client->session_id());
    auto answer = std::async(std::launch::async, [&] {
        return caller.call_tool("generate_image", {{"prompt", "a harbour at noon [[manual]]"}});
    });
    const std::string id = posted_job();
    const auto post = requests("POST", "/api/v1/ai/jobs").at(0);
    const std::string renewed = fresh_token();
    workbench->send("token " + renewed);
    cloud.post_control("jobs/complete", {{"id", id}});

    const json result = answer.get();
    EXPECT_EQ(result["isError"], false) << result.dump();
    EXPECT_EQ(post["token"], token);
    const auto polls = requests("GET", "/api/v1/ai/jobs/" + id);
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back()["token"], renewed);
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

// The server stops, cancelling its calls, when the workbench's end of the channel closes (Velmora
// ended, however it ended) as when it is told to stop; closing its own end on the way out
// disturbs neither.
TEST_F(SignInRenewalTest, TheServerStopsWithTheWorkbenchAsWhenToldTo) {
    struct Case {
        std::string name;
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"the workbench's end closed", [this] { workbench.reset(); }},
        {"SIGTERM", [this] { ::kill(mcp->pid(), SIGTERM); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_workbench();
        cloud.post_control("journal/clear");
        McpClient caller(mcp->port(), client->session_id());
        auto answer = std::async(std::launch::async, [&] {
            return caller.call_tool("generate_image", {{"prompt", "never done [[manual]]"}});
        });
        const std::string job = posted_job();
        c.end();
        const auto status = mcp->wait_exit(kTestLimit);
        ASSERT_TRUE(status) << "the server still runs";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_TRUE(failed_with(answer.get(), "E_CANCELED", "job " + job + " stays at the service"));
    }
}

// Velmora ending while a job's post is on its way: the post is let end, and the call is answered
// with the job it may be charged for before the server stops.
TEST_F(SignInRenewalTest, APostOnItsWayWhenTheWorkbenchEndsIsLetEndAndItsJobNamed) {
    hold_posts();
    McpClient caller(mcp->port(), client->session_id());
    auto answer = std::async(std::launch::async, [&] {
        return caller.call_tool("generate_image", {{"prompt", "a harbour at noon [[manual]]"}});
    });
    held_post();
    workbench.reset();
    cloud.post_control("release");

    const json result = answer.get();
    const std::string job = posted_job();
    EXPECT_TRUE(failed_with(result, "E_CANCELED", "job " + job + " stays at the service")) << result.dump();
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
    const auto status = mcp->wait_exit(kTestLimit);
    ASSERT_TRUE(status) << "the server still runs after it answered";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
}  // namespace velmora::mcp_test
