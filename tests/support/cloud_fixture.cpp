/*
 * Runs tests against one local cloud process, started on demand and shared by the tests of a
 * suite. Before each test the constructor resets that process, clears the stored tokens and points
 * the application's server setting at it. Tests steer the process through its control calls and
 * read the requests it saw from its journal, counted from a movable mark.
 */
#include "support/cloud_fixture.h"

#include "secure/tokens.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace velmora {

namespace {
// Every test process of this suite keeps its tokens in its own data directory: a Secret
// Service on the session bus is one item shared by all processes, and suites run in parallel.
const bool kPrivateTokenStore = [] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-tests", 1);
    // The value itself is unused; initialising the constant sets the variable as the program
    // loads, before a test can look for the bus.
    return true;
}();

test_support::DevcloudProcess* running = nullptr;
}  // namespace

void CloudFixture::SetUpTestSuite() {
    // Does nothing when the process already runs, because cloud() also calls this on each use.
    if (!running) running = new test_support::DevcloudProcess();
}

void CloudFixture::TearDownTestSuite() {
    delete running;
    // Without this, a later suite would take the deleted process for a running one.
    running = nullptr;
}

test_support::DevcloudProcess& CloudFixture::cloud() {
    SetUpTestSuite();
    return *running;
}

CloudFixture::CloudFixture() {
    (void)kPrivateTokenStore;
    cloud().post_control("reset");
    secure::clear_tokens();
    ok("settings_set", {{"key", "server_base_url"}, {"value", cloud().base_url()}});
}

std::string CloudFixture::sign_up(const std::string& email, const std::string& password) {
    return ok("auth_register", {{"email", email}, {"password", password}, {"nickname", "Ann"}}).get<std::string>();
}

Json CloudFixture::second_pair(const std::string& email) {
    return cloud().post_control("users", {{"email", email}, {"tokens", true}})["tokens"];
}

void CloudFixture::inject(const Json& rule) { cloud().post_control("inject", rule); }

// Asks again every 10 ms until no rule is left, with no time limit: a rule that no request uses up
// keeps the test waiting.
void CloudFixture::wait_until_rules_taken() {
    while (!cloud().get_control("inject")["rules"].empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CloudFixture::mark_journal() {
    const Json all = cloud().journal();
    // An empty journal leaves the mark where it was. With a last seq of 5 the mark becomes 5, and
    // entries() then returns those from 6 on.
    journal_mark_ = all.empty() ? journal_mark_ : all.back()["seq"].get<int64_t>();
}

Json CloudFixture::entries() {
    Json out = Json::array();
    for (const auto& e : cloud().journal())
        if (e["seq"].get<int64_t>() > journal_mark_) out.push_back(e);
    return out;
}

std::vector<std::string> CloudFixture::requests() {
    std::vector<std::string> out;
    for (const auto& e : entries())
        out.push_back(e["method"].get<std::string>() + " " + e["route"].get<std::string>() + " " +
                      std::to_string(e["status"].get<int>()));
    return out;
}

Json stored_tokens() {
    const auto t = secure::load_tokens();
    // With no tokens stored this is a JSON null, not an empty object.
    return t ? Json{{"access", t->access}, {"refresh", t->refresh}} : Json();
}

// Gives JSON null when f throws nothing; exceptions other than AppError pass through to the
// caller.
Json error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) { return e.to_json(); }
    return Json();
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace velmora
