#include "commands/mcp/sign_in_channel.h"

#include "cloud/cloud_client.h"
#include "core/json.h"
#include "secure/tokens.h"
#include "support/cloud_fixture.h"
#include "support/test_limit.h"

#include <functional>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {
// A server's id that no process has, so that nothing here can signal a real one.
constexpr pid_t kServer = std::numeric_limits<pid_t>::max();

// The line that hands a stored pair: its access token and the sign-in it belongs to.
std::string token_line(const std::string& access, const std::string& service, const std::string& id,
                       const std::string& email) {
    return "token " + access + " " + OJson{{"service", service}, {"account_id", id}, {"account_email", email}}.dump();
}
// The same for a stored pair whose service and account are known.
std::string token_line(const secure::Tokens& stored) {
    return token_line(stored.access, stored.service, stored.account.id, stored.account.email);
}
}  // namespace

// Velmora's end of the channel against the stand-in, and the server's end as a plain line
// channel that the test speaks through.
class SignInChannelTest : public CloudFixture {
protected:
    SignInChannelTest() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        server_fd = fds[1];
        server = std::make_unique<LineChannel>(server_fd);
        service = CloudClient(cloud().base_url()).base();
        state.record({kServer, 0, service});
        channel = std::make_unique<mcp::SignInChannel>(fds[0], state, kServer, service);
    }
    ~SignInChannelTest() override { ::close(server_fd); }

    // The next line the server receives; "(none)" when none came within the time.
    std::string next_line() {
        if (!pending.empty()) return take_pending();
        pollfd p{server_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kTestLimit).count())) != 1) return "(none)";
        const auto lines = server->read();
        if (!lines || lines->empty()) return "(none)";
        pending = *lines;
        return take_pending();
    }
    // The server asks to renew `refused`, and Velmora answers.
    std::string renewal_answer(const std::string& refused) {
        EXPECT_TRUE(server->send("renew " + refused));
        EXPECT_TRUE(channel->serve());
        return next_line();
    }
    std::string needs() {
        switch (state.needs()) {
        case McpState::Needs::nothing:
            return "nothing";
        case McpState::Needs::sign_in:
            return "sign_in";
        case McpState::Needs::restart:
            return "restart";
        }
        return "?";
    }

    McpState state;
    std::string service;
    int server_fd = -1;
    std::unique_ptr<LineChannel> server;
    std::unique_ptr<mcp::SignInChannel> channel;

private:
    std::string take_pending() {
        std::string line = pending.front();
        pending.erase(pending.begin());
        return line;
    }
    std::vector<std::string> pending;
};

// The server's request to renew, in every way Velmora's renewal can end.
TEST_F(SignInChannelTest, RenewalRequestsAreAnswered) {
    auto expire = [&] { cloud().post_control("tokens/expire"); };
    auto refresh_answers = [&](const Json& rule) {
        expire();
        Json r = rule;
        r["path"] = "/v1/auth/refresh";
        inject(r);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string answer;  // "(stored)": the line handing the pair stored after the renewal
        std::string needs;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"renewed", expire, "(stored)", "nothing", {"POST /api/v1/auth/refresh 200"}},
        // The server, not the workbench, judges that a pair of another account is no renewal of its request.
        {"another account's pair stored meanwhile",
         [&] {
             secure::save_tokens({"b-access", "b-refresh", service, {"u-b", "b@example.com"}});
         },
         "(stored)",
         "nothing",
         {}},
        {"refresh token refused",
         [&] {
             expire();
             cloud().post_control("tokens/revoke-refresh");
         },
         "refused E_AUTH_EXPIRED",
         "sign_in",
         {"POST /api/v1/auth/refresh 401"}},
        {"service unavailable",
         [&] {
             refresh_answers({{"status", 503}, {"body", {{"message", "down"}}}});
         },
         "renewal-failed E_SERVER",
         "nothing",
         {"POST /api/v1/auth/refresh 503"}},
        {"asked too often",
         [&] {
             refresh_answers({{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}}}});
         },
         "renewal-failed E_RATE_LIMIT",
         "nothing",
         {"POST /api/v1/auth/refresh 429"}},
        {"connection lost",
         [&] {
             refresh_answers({{"drop", true}});
         },
         "renewal-failed E_NETWORK",
         "nothing",
         {"POST /api/v1/auth/refresh 0"}},
        {"signed out", [] { secure::clear_tokens(); }, "refused E_NOT_LOGGED_IN", "sign_in", {}},
        {"pair of another service",
         [&] {
             expire();
             secure::Tokens pair = *secure::load_tokens();
             pair.service = "http://127.0.0.1:9/api";
             secure::save_tokens(pair);
         },
         "other-service",
         "restart",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud().post_control("reset");
        secure::clear_tokens();
        sign_up();
        state.record({kServer, 0, service});  // needs nothing again
        const Json before = stored_tokens();
        c.arrange();
        mark_journal();

        const std::string answer = renewal_answer(before["access"]);
        const Json after = stored_tokens();
        if (c.answer == "(stored)") {
            ASSERT_TRUE(after.is_object());
            EXPECT_NE(after["access"], before["access"]);
            EXPECT_EQ(answer, token_line(*secure::load_tokens()));
        } else {
            EXPECT_EQ(answer, c.answer);
            if (!after.is_null()) EXPECT_EQ(after, before) << "the pair stays as it was";
        }
        EXPECT_EQ(needs(), c.needs);
        EXPECT_EQ(requests(), c.requests);
    }
}

// Each pair Velmora stores reaches the server only when it is of the server's service (or of
// an unknown one, stored before pairs named theirs), with the sign-in it belongs to.
TEST_F(SignInChannelTest, StoredPairsAreHandedOnlyWhenTheyAreTheServersService) {
    struct Case {
        const char* name;
        std::optional<secure::Tokens> stored;
        std::string line;
        std::string needs;
    };
    const std::string capitals = "HTTP" + service.substr(4);  // "HTTP://127.0.0.1:<port>/api"
    const Case cases[] = {
        {"its own service", secure::Tokens{"a1", "r1", service, {}}, "token a1 {\"service\":\"" + service + "\"}",
         "nothing"},
        {"its own service and account", secure::Tokens{"a2", "r2", service, {"u7", "Ann@Example.com"}},
         token_line("a2", service, "u7", "Ann@Example.com"), "nothing"},
        {"its own service, written in capitals", secure::Tokens{"a5", "r5", capitals, {}},
         "token a5 {\"service\":\"" + capitals + "\"}", "nothing"},
        {"an unknown service", secure::Tokens{"a3", "r3", "", {}}, "token a3", "nothing"},
        {"another service", secure::Tokens{"a4", "r4", "http://127.0.0.1:9/api", {}}, "other-service", "restart"},
        {"none: signed out", std::nullopt, "signed-out", "sign_in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.record({kServer, 0, service});
        channel->hand(c.stored);
        EXPECT_EQ(next_line(), c.line);
        EXPECT_EQ(needs(), c.needs);
    }
    EXPECT_TRUE(cloud().journal().empty()) << "handing over asks nothing of the service";
}

}  // namespace velmora
