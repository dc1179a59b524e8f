// The stand-in as a person runs it from a console: it refuses a port that another server has
// taken, and the codes it "mails" appear on its standard output.
#include "support/child_process.h"
#include "support/devcloud_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace velmora {

namespace {

using nlohmann::json;

TEST(DevcloudConsole, RefusesATakenPort) {
    test_support::DevcloudProcess first;
    // The second process gets a data directory of its own, so the port is the only thing the two
    // can clash over.
    TempDir data;
    const std::string port = std::to_string(first.port());
    // timeout ends the second server after 20 seconds if it starts serving instead of giving up.
    // It would then exit with 124, which the check for 1 catches.
    const auto second = test_support::run_command(
        {"timeout", "20", VELMORA_DEVCLOUD_BIN, "--port", port, "--data", data.path().string()});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.output, "velmora-devcloud: cannot listen on 127.0.0.1:" + port + "\n");
    EXPECT_TRUE(first.get_control("journal").is_object()) << "the first one still answers";
}

TEST(DevcloudConsole, PrintsEachMailedCode) {
    TempDir data;
    ChildProcess cloud({VELMORA_DEVCLOUD_BIN, "--port", "0", "--data", data.path().string()}, {});
    // Port 0 lets the system choose a free port, so this line is the only way to learn it. It must
    // also be read before the mail lines, which follow it on the same output.
    const std::string listening = cloud.first_line();
    ASSERT_NE(listening.find("listening on http://127.0.0.1:"), std::string::npos) << listening;
    // The last colon comes just before the port number, and stoi stops at the first character that
    // is not a digit.
    httplib::Client api("127.0.0.1", std::stoi(listening.substr(listening.rfind(':') + 1)));
    const auto post = [&](const std::string& path, const json& body) {
        auto res = api.Post("/api/v1/auth/" + path, body.dump(), "application/json");
        // Returns 0 when there was no HTTP answer, so a dropped connection shows as a wrong
        // status.
        return res ? res->status : 0;
    };
    ASSERT_EQ(post("register", {{"email", "mail@velmora.test"}, {"password", "first-pass-1"}}), 200);

    // Two rounds show that each request prints a line of its own and that a code can be issued
    // again after an earlier one was used.
    for (const char* next_password : {"second-pass-2", "third-pass-3"}) {
        ASSERT_EQ(post("password/forgot", {{"email", "mail@velmora.test"}}), 200);
        const std::string mail = cloud.first_line();
        const std::string prefix = "velmora-devcloud: mail to mail@velmora.test: password reset code ";
        ASSERT_EQ(mail.substr(0, prefix.size()), prefix) << mail;
        const std::string code = mail.substr(prefix.size());
        EXPECT_EQ(code.size(), 6u) << mail;
        EXPECT_EQ(
            post("password/reset", {{"email", "mail@velmora.test"}, {"code", code}, {"new_password", next_password}}),
            200)
            << "the printed code is the one that works";
    }
    // An unknown address gets the same answer and no mail.
    ASSERT_EQ(post("password/forgot", {{"email", "nobody@velmora.test"}}), 200);
    // An empty string here means that no further line came within the second. Both earlier mail
    // lines were already read in the loop, so neither can be mistaken for a new one.
    EXPECT_EQ(cloud.first_line(std::chrono::seconds(1)), "");
}

}  // namespace

}  // namespace velmora
