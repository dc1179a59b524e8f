#include "cloud/cloud_client.h"
#include "secure/tokens.h"
#include "support/app_fixture.h"
#include "support/built_mcp.h"
#include "support/devcloud_process.h"
#include "support/mcp_client.h"
#include "support/test_limit.h"

#include <csignal>
#include <functional>
#include <httplib.h>
#include <thread>

namespace velmora {

namespace {
// The MCP commands, with the built velmora-mcp findable on PATH as an installed one would be.
class McpControl : public AppFixture {
protected:
    McpControl() { test_support::put_built_mcp_on_path(); }
    ~McpControl() override { ok("mcp_stop"); }

    void sign_in() {
        auto user = cloud.post_control("/__dev/users",
                                       {{"email", "m@example.com"}, {"password", "secret-pass"}, {"tokens", true}});
        secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
    }
    static int free_port() { return test_support::free_port(); }

    test_support::DevcloudProcess cloud;
};

bool healthy(int port) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/health");
    return res && res->status == 200;
}

// Waits until `done` holds, up to the test's limit; whether it came to hold.
bool comes_to_hold(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
TEST_F(McpControl, StatusBeforeAnyStart) {
    EXPECT_EQ(ok("mcp_status").dump(),
              R"({"host":"127.0.0.1","needs":null,"port":52333,"running":false,"url":"http://127.0.0.1:52333"})");
    EXPECT_EQ(ok("mcp_stop").dump(),
              R"({"host":"127.0.0.1","needs":null,"port":52333,"running":false,"url":"http://127.0.0.1:52333"})");
}

TEST_F(McpControl, SignedOutCannotStart) {
    secure::clear_tokens();
    EXPECT_EQ(fails("mcp_start", {{"port", free_port()}}),
              Json::parse(R"({"code":"E_NOT_LOGGED_IN","detail":"请先登录后再开启 MCP 服务"})"));
    EXPECT_EQ(rejected("mcp_start", {{"port", 70000}}),
              "invalid args `port` for command `mcp_start`: invalid value: integer `70000`, expected u16");
}

// A server is given only a token of the service it talks to.
TEST_F(McpControl, ASignInAtAnotherAddressStartsNoServer) {
    ok("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
    secure::save_tokens({"a1", "r1", "http://127.0.0.1:9/api", {}});
    EXPECT_EQ(
        fails("mcp_start", {{"port", free_port()}}),
        Json::parse(
            R"({"code":"E_NOT_LOGGED_IN","detail":"当前登录属于另一个云服务地址，请重新登录后再开启 MCP 服务"})"));
    EXPECT_EQ(ok("mcp_status")["running"], false);
}

TEST_F(McpControl, StartsOnceStopsAndNoticesAnOutsideKill) {
    sign_in();
    const int port = free_port();
    auto started = ok("mcp_start", {{"port", port}});
    EXPECT_EQ(started["running"], true);
    EXPECT_EQ(started["port"], port);
    EXPECT_TRUE(healthy(port));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "mcp-projects"));

    // A second start with another port only reports the running server.
    EXPECT_EQ(ok("mcp_start", {{"port", port + 1}})["port"], port);
    EXPECT_EQ(ok("mcp_stop")["running"], false);
    EXPECT_TRUE(comes_to_hold([&] { return !healthy(port); }));
    EXPECT_EQ(ok("mcp_status")["running"], false);

    // Killed from outside: the monitor notices, and a new start starts a new process.
    ok("mcp_start", {{"port", port}});
    const auto pids = test_support::run_command({"pgrep", "-f", "velmora-mcp --http --port " + std::to_string(port)});
    ASSERT_FALSE(pids.output.empty());
    ::kill(std::stoi(pids.output), SIGKILL);
    EXPECT_TRUE(comes_to_hold([&] { return ok("mcp_status")["running"] == false; }));
    EXPECT_EQ(ok("mcp_start", {{"port", port}})["running"], true);
}

// Another program on the port is never taken for the started server, whatever it answers.
TEST_F(McpControl, PortHeldByAnotherProgramFailsNamingTheReason) {
    sign_in();
    for (const int health : {404, 200}) {
        SCOPED_TRACE(health);
        httplib::Server squatter;
        squatter.Get("/health", [health](const httplib::Request&, httplib::Response& res) { res.status = health; });
        const int port = squatter.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { squatter.listen_after_bind(); });
        auto error = fails("mcp_start", {{"port", port}});
        EXPECT_EQ(error["code"], "E_MCP");
        EXPECT_EQ(error["detail"], "MCP 服务未就绪(端口 " + std::to_string(port) +
                                       " 可能被占用): velmora-mcp: cannot listen on 127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(ok("mcp_status")["running"], false);
        squatter.stop();
        serving.join();
    }
}

TEST_F(McpControl, ExitHookStopsTheServer) {
    sign_in();
    const int port = free_port();
    ok("mcp_start", {{"port", port}});
    startup::on_exit(states);
    EXPECT_TRUE(comes_to_hold([&] { return !healthy(port); }));
}

// The run command's road: `velmora` as built, with nothing of the build on PATH, finds the
// MCP server beside itself.
TEST_F(McpControl, StartsFromTheBuildAsTheRunCommandDoes) {
    sign_in();
    const int port = free_port();
    const auto r = test_support::run_command({"env", "PATH=/usr/bin:/bin", "VELMORA_DATA_DIR=" + dir.path().string(),
                                              VELMORA_BIN, "invoke", "mcp_start", Json{{"port", port}}.dump()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Json status = Json::parse(r.output.substr(r.output.rfind('{')));
    EXPECT_EQ(status["running"], true) << r.output;
    EXPECT_EQ(status["port"], port);
}

// The server goes on with the account across changes of Velmora's stored sign-in, handed to it
// by Velmora; it never renews by itself.
class McpSignIn : public McpControl {
protected:
    McpSignIn() {
        ok("settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
        sign_in();
        port = free_port();
        ok("mcp_start", {{"port", port}});
        agent = std::make_unique<mcp_test::McpClient>(port);
        agent->initialize();
    }
    Json voices() { return agent->call_tool("list_voices", Json::object()); }
    std::string answer_text(const Json& result) { return mcp_test::result_texts(result).at(0); }
    // The service's requests on one route, oldest first.
    std::vector<Json> requests(const std::string& route) const {
        std::vector<Json> out;
        for (const auto& e : cloud.journal())
            if (e["route"] == route) out.push_back(e);
        return out;
    }
    size_t refreshes() const { return requests("/api/v1/auth/refresh").size(); }
    void expire_tokens() { cloud.post_control("tokens/expire", {{"email", "m@example.com"}}); }

    int port = 0;
    std::unique_ptr<mcp_test::McpClient> agent;
};

// An outside agent's own client (the public TypeScript SDK): one session calls before and after
// the service stops taking the access token, and both calls answer.
TEST_F(McpSignIn, AnAgentsSessionGoesOnAcrossAnExpiredToken) {
    const auto sdk = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "e2e" / "mcp";
    ASSERT_TRUE(std::filesystem::exists(sdk / "node_modules" / "@modelcontextprotocol" / "sdk"))
        << "the SDK is not installed: run scripts/setup";
    const std::string stored = secure::load_tokens()->access;
    const auto run =
        test_support::run_command({"node", (sdk / "sdk_renewal_check.mjs").string(),
                                   "http://127.0.0.1:" + std::to_string(port), cloud.origin(), "m@example.com"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Velmora renewed its own pair, once, and the server used what it was handed.
    EXPECT_NE(secure::load_tokens()->access, stored);
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_EQ(ok("mcp_status")["needs"], nullptr);
}

// A renewal Velmora makes for its own request reaches the running server before the agent's
// next call, which then needs no renewal of its own: its one request carries the renewed token
// (a server left with the expired one would be refused first and get it only by asking).
TEST_F(McpSignIn, ARenewalOfVelmorasOwnIsHandedToTheServer) {
    ASSERT_EQ(voices()["isError"], false);
    expire_tokens();
    ok("auth_status");
    ASSERT_EQ(refreshes(), 1u);
    const std::string renewed = secure::load_tokens()->access;
    const size_t earlier = requests("/api/v1/ai/voices").size();

    EXPECT_EQ(voices()["isError"], false);
    EXPECT_EQ(refreshes(), 1u);
    const auto calls = requests("/api/v1/ai/voices");
    ASSERT_EQ(calls.size(), earlier + 1) << "one request, not refused first";
    EXPECT_EQ(calls.back()["token"], renewed);
    EXPECT_EQ(calls.back()["status"], 200);
}

// Signing in at another address while the server runs: the server keeps to the address it was
// started against, is handed nothing of the new service, and the panel asks for a restart.
TEST_F(McpSignIn, ASignInAtAnotherAddressStaysAwayFromTheRunningServer) {
    test_support::DevcloudProcess other;
    other.post_control("/__dev/users", {{"email", "n@example.com"}, {"password", "secret-pass"}});
    ok("settings_set", {{"key", "server_base_url"}, {"value", other.base_url()}});
    EXPECT_EQ(ok("mcp_status")["needs"], "restart") << "the address changed before any sign-in there";

    ok("auth_login", {{"email", "n@example.com"}, {"password", "secret-pass"}});
    const auto theirs = secure::load_tokens();
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->service, CloudClient(other.base_url()).base());
    EXPECT_EQ(ok("mcp_status")["needs"], "restart");

    // The server's token is refused at its own address: it asks Velmora, which renews nothing.
    expire_tokens();
    EXPECT_EQ(voices()["isError"], true);
    for (const auto& e : cloud.journal()) {
        EXPECT_NE(e["token"], theirs->access) << e.dump();
        EXPECT_EQ(e["body"].dump().find(theirs->refresh), std::string::npos) << e.dump();
    }
    EXPECT_EQ(refreshes(), 0u);
    for (const auto& e : other.journal()) EXPECT_NE(e["route"], "/api/v1/auth/refresh") << e.dump();
    EXPECT_EQ(ok("mcp_status")["needs"], "restart");
}

// The address the server was started against, written otherwise (the scheme in capitals, a
// trailing "/"), is the same service: the panel asks for no restart.
TEST_F(McpSignIn, TheSameAddressWrittenOtherwiseNeedsNoRestart) {
    ok("settings_set", {{"key", "server_base_url"}, {"value", "HTTP" + cloud.base_url().substr(4) + "/"}});
    EXPECT_EQ(ok("mcp_status")["needs"], nullptr);
}

// When Velmora has no sign-in to hand over, the agent is told why and the status says what the
// server needs; a new sign-in in Velmora lets it go on without a restart.
TEST_F(McpSignIn, WithoutASignInToHandOverTheStatusAsksForOne) {
    struct Case {
        std::string name;
        std::function<void()> end_sign_in;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"renewal refused",
         [&] {
             cloud.post_control("tokens/revoke-refresh", {{"email", "m@example.com"}});
             expire_tokens();
         },
         "E_AUTH_EXPIRED: Velmora's sign-in has expired: sign in to Velmora again"},
        {"signed out", [&] { ok("auth_logout"); }, "E_NOT_LOGGED_IN: Velmora is signed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.end_sign_in();
        const Json refused = voices();
        EXPECT_EQ(refused["isError"], true);
        EXPECT_TRUE(answer_text(refused).starts_with(c.told)) << refused.dump();
        const Json status = ok("mcp_status");
        EXPECT_EQ(status["running"], true);
        EXPECT_EQ(status["needs"], "sign_in");

        sign_in();
        EXPECT_EQ(ok("mcp_status")["needs"], nullptr);
        const Json result = voices();
        EXPECT_EQ(result["isError"], false) << result.dump();
    }
}

}  // namespace

}  // namespace velmora
