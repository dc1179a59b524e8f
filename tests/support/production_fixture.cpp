/*
 * Runs commands through the dispatcher and reads or writes the database behind them, so a test can
 * compare the two. The make helpers build on each other's ids, from project to episode to shot.
 * The insert helpers write rows straight into the tables, a task first and then the take that
 * names it.
 */
#include "support/production_fixture.h"

#include "db/ids.h"
#include "queue/task_queue.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
void bind_all(SQLite::Statement& st, const std::vector<Json>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers its parameters from 1, so values[0] goes to the first "?".
        const int at = static_cast<int>(i) + 1;
        const Json& v = values[i];
        if (v.is_null()) st.bind(at);
        else if (v.is_string()) st.bind(at, v.get<std::string>());
        else if (v.is_number_float()) st.bind(at, v.get<double>());
        else st.bind(at, v.get<int64_t>());
    }
}

// SQLite types each value, not just the column, so the stored value decides the JSON type; a blob
// comes out as a string.
Json column_value(const SQLite::Column& c) {
    if (c.isNull()) return nullptr;
    if (c.isInteger()) return c.getInt64();
    if (c.isFloat()) return c.getDouble();
    return c.getString();
}
}  // namespace

// Requests are checked here as the commands store them; no worker may take them up
// meanwhile (the queue's own suites and the generation journey run them).
ProductionFixture::ProductionFixture() { states.queue->stop(); }

// A failed expectation does not stop the test, so something must still be returned: a rejection's
// body is wrapped as a plain string instead of being parsed.
OJson ProductionFixture::ordered(const std::string& name, const Json& args) {
    Outcome o = dispatcher->run(name, args);
    EXPECT_EQ(o.kind, Outcome::Kind::Resolved) << name << ": " << o.body;
    return o.kind == Outcome::Kind::Rejected ? OJson(o.body) : OJson::parse(o.body);
}

std::vector<std::string> ProductionFixture::keys(const OJson& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

std::string ProductionFixture::make_project(const Json& input) {
    return ok("project_create", {{"input", input}}).at("id").get<std::string>();
}

std::string ProductionFixture::make_episode(const std::string& project_id) {
    return ok("episode_create", {{"projectId", project_id}}).at("id").get<std::string>();
}

std::string ProductionFixture::make_shot(const std::string& episode_id) {
    return ok("shot_create", {{"episodeId", episode_id}}).at("id").get<std::string>();
}

std::string ProductionFixture::make_asset(const std::string& project_id, const std::string& kind,
                                          const std::string& name, const Json& more) {
    Json input = {{"project_id", project_id}, {"kind", kind}, {"name", name}, {"desc_prompt", name + " desc"}};
    // The caller's members win over the defaults: {"desc_prompt": "x"} replaces "Hero desc" for an
    // asset named Hero, and new members are added.
    input.update(more);
    return ok("asset_create", {{"input", input}}).at("id").get<std::string>();
}

void ProductionFixture::exec(const std::string& sql, const std::vector<Json>& values) {
    // Declared before the statement, so that the statement is finalized while the connection is
    // still held.
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    st.exec();
}

Json ProductionFixture::row(const std::string& sql, const std::vector<Json>& values) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    // No row gives null, unlike a row whose columns are NULL, which gives an object; rows after
    // the first are not read.
    if (!st.executeStep()) return nullptr;
    Json out = Json::object();
    for (int i = 0; i < st.getColumnCount(); ++i) out[st.getColumnName(i)] = column_value(st.getColumn(i));
    return out;
}

// The query must give a row, as SELECT count(*) does even on an empty table.
int64_t ProductionFixture::count(const std::string& sql, const std::vector<Json>& values) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

std::string ProductionFixture::insert_task(const std::string& kind, const std::string& target_type,
                                           const std::string& target_id, const std::string& request, int64_t created_at,
                                           const std::string& status) {
    const std::string id = db::new_id();
    // created_at is bound twice, so the task starts with equal creation and update times.
    exec(
        "INSERT INTO gen_task (id, kind, target_type, target_id, request, status, created_at, updated_at) "
        "VALUES (?,?,?,?,?,?,?,?)",
        {id, kind, target_type, target_id, request, status, created_at, created_at});
    return id;
}

std::string ProductionFixture::insert_take(const std::optional<std::string>& shot_id, const std::string& task_id,
                                           const std::string& file_path, int64_t created_at,
                                           const std::optional<std::string>& sha256) {
    const std::string id = db::new_id();
    // A missing shot or hash is stored as SQL NULL, not as an empty string.
    exec("INSERT INTO take (id, shot_id, task_id, file_path, sha256, created_at) VALUES (?,?,?,?,?,?)",
         {id, shot_id ? Json(*shot_id) : Json(nullptr), task_id, file_path, sha256 ? Json(*sha256) : Json(nullptr),
          created_at});
    return id;
}

}  // namespace velmora
