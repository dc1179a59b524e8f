// The MCP server ends with the workbench that started it: a `velmora serve` killed outright
// leaves no server behind holding its port, so the next start serves agents on that port again.
#include "support/devcloud_process.h"
#include "support/serve_process.h"
#include "support/temp_dir.h"
#include "support/test_limit.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Throws when no answer came or the status is not 200, so a failed setup step ends the test with
// the command's name and the cause.
json ok(const ServeProcess& serve, const std::string& command, const json& arguments) {
    httplib::Client page("127.0.0.1", serve.port);
    page.set_read_timeout(kTestLimit);
    const auto res = page.Post("/ipc/" + command, serve.page.command_headers(), arguments.dump(), "application/json");
    if (!res || res->status != 200)
        throw std::runtime_error(command + " failed: " + (res ? res->body : httplib::to_string(res.error())));
    return json::parse(res->body);
}

// A loopback port free just now.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in `address` is still 0 here, so bind takes an unused one and getsockname writes
    // its number back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free port");
    ::close(fd);
    return ntohs(address.sin_port);
}

// The state letter of a process in /proc ('\0' when there is none).
char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold ") ", so the last one counts: in "42 (a) b) S 1" it
    // is the one before S, and the letter two places on is the state.
    const size_t end = stat.rfind(") ");
    return end == std::string::npos ? '\0' : stat[end + 2];
}

// A running process (not a zombie that no one reaped).
bool running(pid_t pid) {
    const char state = process_state(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

// The velmora-mcp that `parent` started.
pid_t mcp_child_of(pid_t parent) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t open = stat.find(" ("), close = stat.rfind(") ");
        // A process can end between the listing and the read; its text is then empty and the entry
        // is skipped.
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // For "57 (velmora-mcp) S 41", open is 2 and close is 15, so the name is the 11 characters
        // from index 4, and the parent is 41.
        if (ppid == parent && stat.substr(open + 2, close - open - 2) == "velmora-mcp") return std::stoi(name);
    }
    return -1;
}

TEST(WorkbenchExit, AServerOfAKilledWorkbenchEndsAndTheNextStartTakesItsPort) {
    test_support::DevcloudProcess cloud;
    TempDir data;
    const int port = free_port();
    cloud.post_control("users", {{"email", "killed@example.com"}, {"password", "secret-pass-1"}});

    // Declared outside the block because the server is watched after its workbench object is gone.
    pid_t server = -1;
    {
        ServeProcess serve(data.path());
        ok(serve, "settings_set", {{"key", "server_base_url"}, {"value", cloud.base_url()}});
        ok(serve, "auth_login", {{"email", "killed@example.com"}, {"password", "secret-pass-1"}});
        ASSERT_EQ(ok(serve, "mcp_start", {{"port", port}})["running"], true);
        server = mcp_child_of(serve.process->pid());
        // Without this check a -1 would pass the test for nothing: it has no entry in /proc, so
        // `running` would report the server as ended.
        ASSERT_GT(server, 0);
        // SIGKILL cannot be caught, so the workbench runs no shutdown code and cannot stop the
        // server itself; the server has to end by its own means.
        serve.process->kill(SIGKILL);
        serve.process->wait();
    }
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    while (running(server) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    // Read once after the loop, so that the clean-up kill and the expectation act on the same
    // answer.
    const bool ended = !running(server);
    if (!ended) ::kill(server, SIGKILL);  // leaves nothing behind when the server outlived Velmora
    EXPECT_TRUE(ended) << "velmora-mcp still runs long after Velmora was killed";

    // The same data directory is used again, so the server address and sign-in are not set a
    // second time; only the port is passed again, to show that it can be bound.
    ServeProcess again(data.path());
    const json started = ok(again, "mcp_start", {{"port", port}});
    EXPECT_EQ(started["running"], true) << started.dump();
    EXPECT_EQ(started["port"], port);
    ok(again, "mcp_stop", json::object());
}

}  // namespace
}  // namespace velmora::mcp_test
