/*
 * Implements the fixture shared by the tests of the model-backed commands. The constructor resets
 * the cloud process, points the application's settings at it and stores the tokens of a new user,
 * so a test body starts signed in. The builders create rows by running commands, while exec, count
 * and rows go straight to the database through a pooled connection. The process is started on
 * first use, shared by the tests of a suite and stopped when the suite ends.
 */
#include "writing_fixture.h"

#include "secure/tokens.h"
#include "services/settings.h"

#include <SQLiteCpp/Statement.h>
#include <cstdlib>

namespace velmora {

namespace {
// Each test process keeps its tokens in its own data directory: the cases of this suite run
// in parallel, and a Secret Service on the session bus would be one item shared by them all.
const bool kPrivateTokenStore = [] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-tests", 1);
    return true;
}();

// Owned by hand: cloud() creates the process and TearDownTestSuite() deletes it.
test_support::DevcloudProcess* running = nullptr;

Json column_value(const SQLite::Column& c) {
    if (c.isNull()) return nullptr;
    if (c.isInteger()) return c.getInt64();
    return c.getString();
}
}  // namespace

test_support::DevcloudProcess& WritingFixture::cloud() {
    if (!running) running = new test_support::DevcloudProcess();
    return *running;
}

void WritingFixture::TearDownTestSuite() {
    delete running;
    // Back to null so that a later suite in the same process starts a new one instead of using the
    // deleted object.
    running = nullptr;
}

WritingFixture::WritingFixture() {
    (void)kPrivateTokenStore;
    // Comes before the account is created, so nothing from an earlier test is mixed into this one.
    cloud().post_control("reset");
    settings::set(*states.app->pool, "server_base_url", cloud().base_url());
    // Asking for tokens with the new user lets them be saved directly, without running a sign-in
    // command in each test.
    const Json user = cloud().post_control(
        "users", {{"email", "writer@example.com"}, {"password", "password-1"}, {"credits", 100000}, {"tokens", true}});
    secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
}

void WritingFixture::replies(const Json& list) { cloud().post_control("llm/replies", {{"replies", list}}); }

Json WritingFixture::llm_requests() {
    Json out = Json::array();
    for (const auto& e : cloud().journal())
        if (e["route"].get<std::string>().ends_with("/v1/ai/llm/complete")) out.push_back(e["body"]);
    return out;
}

Json WritingFixture::sent(const std::string& command, const Json& args) {
    // Only the growth of the journal counts, so a test may call this several times.
    const size_t before = llm_requests().size();
    // The outcome is ignored on purpose of the comparison: a command that refuses the reply has
    // still sent its request.
    dispatcher->run(command, args);
    const Json all = llm_requests();
    EXPECT_EQ(all.size(), before + 1) << command << " sent " << all.size() - before << " requests";
    // EXPECT_EQ does not leave the function, and without this return an empty journal would have
    // no last element to read.
    if (all.size() != before + 1) return Json();
    const Json& body = all.back();
    EXPECT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][1]["role"], "user");
    return {{"system", body["messages"][0]["content"]},
            {"user", body["messages"][1]["content"]},
            {"json_mode", body["json_mode"]},
            {"max_tokens", body["max_tokens"]}};
}

std::string WritingFixture::make_project(const Json& input) {
    return ok("project_create", {{"input", input}}).at("id").get<std::string>();
}

std::string WritingFixture::make_episode(const std::string& project_id, const Json& patch) {
    const std::string id = ok("episode_create", {{"projectId", project_id}}).at("id").get<std::string>();
    // Creation takes just the project id, so other fields need a second command, which is skipped
    // when there are none.
    if (!patch.empty()) ok("episode_update", {{"id", id}, {"patch", patch}});
    return id;
}

std::string WritingFixture::make_asset(const std::string& project_id, const std::string& kind, const std::string& name,
                                       const Json& more) {
    Json input = {{"project_id", project_id}, {"kind", kind}, {"name", name}, {"desc_prompt", name + "的样子"}};
    // Members in `more` win over the defaults, so passing an empty desc_prompt replaces the
    // generated one.
    input.update(more);
    return ok("asset_create", {{"input", input}}).at("id").get<std::string>();
}

std::string WritingFixture::make_shot(const std::string& episode_id, const Json& patch) {
    const std::string id = ok("shot_create", {{"episodeId", episode_id}}).at("id").get<std::string>();
    if (!patch.empty()) ok("shot_update", {{"id", id}, {"patch", patch}});
    return id;
}

void WritingFixture::exec(const std::string& sql) {
    auto conn = states.app->pool->acquire();
    conn->exec(sql);
}

int64_t WritingFixture::count(const std::string& sql, const std::string& bound) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    // The query must contain one placeholder; SQLite counts them from 1.
    st.bind(1, bound);
    // The result of the step is not looked at, so the query must yield a row, as a plain COUNT
    // does.
    st.executeStep();
    return st.getColumn(0).getInt64();
}

Json WritingFixture::rows(const std::string& sql, const std::string& bound) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    st.bind(1, bound);
    Json out = Json::array();
    while (st.executeStep()) {
        Json row = Json::object();
        // Columns are keyed by name, so of two with the same name in a join the later one remains.
        for (int i = 0; i < st.getColumnCount(); ++i) row[st.getColumnName(i)] = column_value(st.getColumn(i));
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace velmora
