// `velmora serve` started from a console: a port that another server holds is refused before
// anything is opened, and a port that is no number is a usage error, not a random port.
#include "core/json.h"
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/serve_sign_in.h"
#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {
// Runs `serve` to its end and returns exit code and output. `timeout` bounds a server that starts
// after all: it exits with 124, which neither test accepts. The data directory is a subfolder of
// the temp directory, so its existence shows whether the process made it.
test_support::CommandResult serve(const TempDir& data, const std::string& port) {
    return test_support::run_command(
        {"env", "VELMORA_DATA_DIR=" + (data / "data").string(), "timeout", "20", VELMORA_BIN, "serve", "--port", port});
}
}  // namespace

TEST(ServeCommandLine, RefusesAPortAnotherServeHolds) {
    TempDir first_data;
    // Port 0 lets the system pick a free port, which the test then learns from the URL on the
    // first output line.
    ChildProcess first({VELMORA_BIN, "serve", "--port", "0"}, {"VELMORA_DATA_DIR=" + first_data.path().string()});
    const std::string url = first.first_line();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    const std::string port = url.substr(17, url.find('/', 17) - 17);

    TempDir second_data;
    const auto second = serve(second_data, port);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.output, "velmora: cannot listen on 127.0.0.1:" + port + ": the port is taken\n");
    EXPECT_FALSE(std::filesystem::exists(second_data / "data")) << "a refused start opens no data directory";
}

TEST(ServeCommandLine, RefusesAPortThatIsNoPortNumber) {
    TempDir data;
    // 65536 is one above the highest port, and "80x" would pass as 80 if parsing stopped at the
    // first non-digit.
    for (const char* port : {"abc", "-1", "65536", "80x", ""}) {
        const auto r = serve(data, port);
        EXPECT_EQ(r.exit_code, 2) << port;
        EXPECT_EQ(r.output, "usage: velmora [serve [--port N] | invoke <command> [json-args]]\n") << port;
    }
}

// SIGTERM ends a serving process promptly even while a command waits on a service that takes
// the connection and never answers.
TEST(ServeCommandLine, EndsOnSigtermWhileACommandWaitsOnTheService) {
    // Nothing ever accepts on this socket: the kernel completes connections from the backlog, so a
    // client connects, sends and waits. The port is left 0 and read back with getsockname.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string service = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    TempDir data;
    const std::string env = "VELMORA_DATA_DIR=" + data.path().string();
    // A separate process stores the address in the same data directory before the server starts on
    // it.
    const auto set = test_support::run_command({"env", env, VELMORA_BIN, "invoke", "settings_set",
                                                Json{{"key", "server_base_url"}, {"value", service}}.dump()});
    ASSERT_EQ(set.exit_code, 0) << set.output;

    ChildProcess serving({VELMORA_BIN, "serve", "--port", "0"}, {env});
    const std::string url = serving.first_line();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    const int port = std::stoi(url.substr(17));
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers headers = serve_sign_in(client, url.substr(url.find("/?token="))).command_headers();
    std::thread caller([&] {
        client.Post("/ipc/auth_login", headers, R"({"email":"ann@example.com","password":"pw-123456"})",
                    "application/json");
    });
    // Gives the login time to reach the silent service; an earlier signal would not meet a waiting
    // command.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    serving.kill(SIGTERM);
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
        serving.wait();
        ended = true;
    });
    // 150 steps of 100 ms give the 15 s named in the message.
    for (int i = 0; i < 150 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Read before SIGKILL, which would also set `ended`.
    const bool ended_on_its_own = ended;
    // Without this kill a hanging server would block both joins below.
    if (!ended_on_its_own) serving.kill(SIGKILL);
    waiter.join();
    caller.join();
    ::close(silent);
    EXPECT_TRUE(ended_on_its_own) << "still running 15 s after SIGTERM";
}

}  // namespace velmora
