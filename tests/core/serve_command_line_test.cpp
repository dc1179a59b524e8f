// `velmora serve` started from a console: a port that another server holds is refused before
// anything is opened, and a port that is no number is a usage error, not a random port.
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/temp_dir.h"
#include <gtest/gtest.h>

namespace {
test_support::CommandResult serve(const TempDir& data, const std::string& port) {
    return test_support::run_command({"env", "VELMORA_DATA_DIR=" + (data / "data").string(), "timeout", "20",
                                      VELMORA_BIN, "serve", "--port", port});
}
}  // namespace

TEST(ServeCommandLine, RefusesAPortAnotherServeHolds) {
    TempDir first_data;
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
    for (const char* port : {"abc", "-1", "65536", "80x", ""}) {
        const auto r = serve(data, port);
        EXPECT_EQ(r.exit_code, 2) << port;
        EXPECT_EQ(r.output, "usage: velmora [serve [--port N] | invoke <command> [json-args]]\n") << port;
    }
}
