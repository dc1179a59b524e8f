#pragma once
#include "core/app_error.h"
#include "support/app_fixture.h"
#include "support/devcloud_process.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// A started application pointed at a fresh velmora-devcloud on a free loopback port, with no
// stored tokens. The stand-in runs once per test process and is reset before every test.
class CloudFixture : public AppFixture {
protected:
    CloudFixture();
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static test_support::DevcloudProcess& cloud();

    // Registers an account through the real command and keeps its token pair.
    std::string sign_up(const std::string& email = "ann@example.com", const std::string& password = "secret-pass-1");
    // A second valid pair of the same account, opened by the stand-in (another device).
    Json second_pair(const std::string& email = "ann@example.com");
    void inject(const Json& rule);
    // Waits until the stand-in has taken every injected rule (a held request is then waiting).
    void wait_until_rules_taken();

    // Journal entries since the last mark, as "METHOD route status" lines and as records.
    void mark_journal();
    std::vector<std::string> requests();
    Json entries();

private:
    int64_t journal_mark_ = 0;
};

// The stored pair as {"access","refresh"}, or null when signed out.
Json stored_tokens();
// The {"code","detail"} of the AppError that f throws, or null when it throws none.
Json error_of(const std::function<void()>& f);
std::string read_file(const std::filesystem::path& path);

}  // namespace velmora
