#include "secure/tokens.h"
#include "support/app_fixture.h"
#include "support/devcloud_process.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {
// Makes the built velmora-mcp findable on PATH, as an installed one would be.
class McpControl : public AppFixture {
protected:
    McpControl() {
        const std::string dir = std::filesystem::path(VELMORA_MCP_BIN).parent_path().string();
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (dir + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    }
    ~McpControl() override { ok("mcp_stop"); }

    void sign_in() {
        auto user = cloud.post_control("/__dev/users",
                                       {{"email", "m@example.com"}, {"password", "secret-pass"}, {"tokens", true}});
        secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
    }
    static int free_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

    test_support::DevcloudProcess cloud;
};

bool healthy(int port) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/health");
    return res && res->status == 200;
}
TEST_F(McpControl, StatusBeforeAnyStart) {
    EXPECT_EQ(ok("mcp_status").dump(),
              R"({"host":"127.0.0.1","port":52333,"running":false,"url":"http://127.0.0.1:52333"})");
    EXPECT_EQ(ok("mcp_stop").dump(),
              R"({"host":"127.0.0.1","port":52333,"running":false,"url":"http://127.0.0.1:52333"})");
}

TEST_F(McpControl, SignedOutCannotStart) {
    secure::clear_tokens();
    EXPECT_EQ(fails("mcp_start", {{"port", free_port()}}),
              Json::parse(R"({"code":"E_NOT_LOGGED_IN","detail":"请先登录后再开启 MCP 服务"})"));
    EXPECT_EQ(rejected("mcp_start", {{"port", 70000}}),
              "invalid args `port` for command `mcp_start`: invalid value: integer `70000`, expected u16");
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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(healthy(port));
    EXPECT_EQ(ok("mcp_status")["running"], false);

    // Killed from outside: the monitor notices, and a new start starts a new process.
    ok("mcp_start", {{"port", port}});
    const auto pids = test_support::run_command({"pgrep", "-f", "velmora-mcp --http --port " + std::to_string(port)});
    ASSERT_FALSE(pids.output.empty());
    ::kill(std::stoi(pids.output), SIGKILL);
    for (int i = 0; i < 50 && ok("mcp_status")["running"] == true; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ok("mcp_status")["running"], false);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(healthy(port));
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

}  // namespace

}  // namespace velmora
