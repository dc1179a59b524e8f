/*
 * Supplies the export and import tests with a second app, database rows and files on disk.
 * OtherApp runs commands on a data directory of its own, so a package exported by one app can be
 * imported into another. The seed functions write rows with plain SQL and return the new id, which
 * the next one takes as its parent: project, episode, shot, then a take that also needs a task.
 * They create no media files; the files functions write those, and also read and digest them for
 * comparison.
 */
#include "export_fixture.h"

#include "command_table.h"
#include "core/file_bytes.h"
#include "core/sha256.h"
#include "db/ids.h"
#include "support/devcloud_process.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <fstream>

namespace velmora {

// The dispatcher works on states, so it is created in the body, once setup has filled them. Task
// resumption is off, so starting this app sets no stored tasks going again.
OtherApp::OtherApp() : states(startup::setup(dir.path(), {.resume_tasks = false})) {
    dispatcher = std::make_unique<Dispatcher>(states, all_commands());
}

// The check does not stop the test, so a reply is returned even when the outcome is wrong. A
// rejection's body is plain text that the JSON parser would throw on, so it is wrapped as a string
// instead.
Json OtherApp::ok(const std::string& name, const Json& args) {
    Outcome o = dispatcher->run(name, args);
    EXPECT_EQ(o.kind, Outcome::Kind::Resolved) << name << ": " << o.body;
    return o.kind == Outcome::Kind::Rejected ? Json(o.body) : Json::parse(o.body);
}

Json OtherApp::fails(const std::string& name, const Json& args) {
    Outcome o = dispatcher->run(name, args);
    EXPECT_EQ(o.kind, Outcome::Kind::Failed) << name << ": " << o.body;
    return o.kind == Outcome::Kind::Rejected ? Json(o.body) : Json::parse(o.body);
}

namespace seed {
namespace {
// Parameters count from 1, and a null takes up a position like any other value. Integers are
// tested before numbers in general, since is_number is true for them too and would bind them as
// doubles. Whatever is left must be a string: objects, arrays and booleans make get throw, so
// callers dump JSON to text first.
void bind_all(SQLite::Statement& st, const std::vector<Json>& values) {
    int i = 1;
    for (const auto& v : values) {
        if (v.is_null()) st.bind(i);
        else if (v.is_number_integer()) st.bind(i, v.get<int64_t>());
        else if (v.is_number()) st.bind(i, v.get<double>());
        else st.bind(i, v.get<std::string>());
        ++i;
    }
}

Json opt(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }
}  // namespace

// For statements that return no rows, as SQLiteCpp's exec throws on a result row. The statement is
// declared after the connection and is therefore destroyed before it.
void exec(db::Pool& pool, const std::string& sql, const std::vector<Json>& values) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    st.exec();
}

// Each value takes its JSON type from what the row holds, not from the column's declaration.
// Members are named after the columns, so an expression needs an alias and two columns of one name
// would leave just the later one. No match gives an empty array.
Json rows(db::Pool& pool, const std::string& sql, const std::vector<Json>& values) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    Json out = Json::array();
    while (st.executeStep()) {
        Json row = Json::object();
        for (int i = 0; i < st.getColumnCount(); ++i) {
            const auto c = st.getColumn(i);
            if (c.isNull()) row[st.getColumnName(i)] = nullptr;
            else if (c.isInteger()) row[st.getColumnName(i)] = c.getInt64();
            else if (c.isFloat()) row[st.getColumnName(i)] = c.getDouble();
            else row[st.getColumnName(i)] = c.getString();
        }
        out.push_back(row);
    }
    return out;
}

int64_t count(db::Pool& pool, const std::string& table) {
    // A table name cannot be a bound parameter, so it is joined into the text.
    return rows(pool, "SELECT COUNT(*) AS n FROM " + table)[0]["n"].get<int64_t>();
}

// The id is bound twice, the second time as media_root, so the project's media folder is named
// after its id. The fixed times make rows predictable.
std::string project(db::Pool& pool, const std::string& title) {
    const std::string id = db::new_id();
    exec(pool,
         "INSERT INTO project (id,title,title_en,genre,logline,aspect_ratio,style_prompt,negative_prompt,media_root,"
         "created_at,updated_at,archived) VALUES (?,?,NULL,'drama','A line','9:16','noir','blur',?,1000,2000,0)",
         {id, title, id});
    return id;
}

std::string episode(db::Pool& pool, const std::string& project_id, int64_t no) {
    const std::string id = db::new_id();
    exec(pool, "INSERT INTO episode (id,project_id,no,title,script,status) VALUES (?,?,?,?,?,'scripted')",
         {id, project_id, no, "Episode " + std::to_string(no), "INT. TRAIN - NIGHT"});
    return id;
}

std::string shot(db::Pool& pool, const std::string& episode_id, int64_t scene_no, int64_t shot_no, int64_t duration_s,
                 const std::optional<std::string>& dialogue) {
    const std::string id = db::new_id();
    char order_key[16];
    // Zero-padding makes text order follow the number: 7 becomes 000007 and sorts before 000012.
    // This holds up to 999999.
    std::snprintf(order_key, sizeof order_key, "%06lld", static_cast<long long>(shot_no));
    exec(pool,
         "INSERT INTO shot (id,episode_id,scene_no,shot_no,order_key,duration_s,action_prompt,dialogue) "
         "VALUES (?,?,?,?,?,?,'walks in',?)",
         {id, episode_id, scene_no, shot_no, order_key, duration_s, opt(dialogue)});
    return id;
}

// The target id is a fixed text and not a real shot, so the task's link to the project lies in the
// request's project_id.
std::string task(db::Pool& pool, const std::string& project_id, const std::string& kind) {
    const std::string id = db::new_id();
    const Json request = {{"prompt", "a train at night"}, {"project_id", project_id}};
    exec(pool,
         "INSERT INTO gen_task (id,kind,target_type,target_id,provider,request,provider_task_id,status,cost_credits,"
         "billing_mode,created_at,updated_at) VALUES (?,?,'shot','t','jimeng',?,'p-1','succeeded',12,'byok',10,20)",
         {id, kind, request.dump()});
    return id;
}

// The sha256 and the length are fixed and say nothing about the file at file_path. Without a shot
// or thumbnail the column is NULL.
std::string take(db::Pool& pool, const std::optional<std::string>& shot_id, const std::string& task_id,
                 const std::string& file_path, int64_t created_at, const std::optional<std::string>& thumb_path) {
    const std::string id = db::new_id();
    exec(pool,
         "INSERT INTO take (id,shot_id,task_id,file_path,thumb_path,duration_s,sha256,created_at) "
         "VALUES (?,?,?,?,?,5.5,'abc',?)",
         {id, opt(shot_id), task_id, file_path, opt(thumb_path), created_at});
    return id;
}

// Nothing here checks that the take belongs to the shot, and an unknown shot id changes no row
// without an error.
void select(db::Pool& pool, const std::string& shot_id, const std::string& take_id) {
    exec(pool, "UPDATE shot SET selected_take_id=? WHERE id=?", {take_id, shot_id});
}
}  // namespace seed

namespace files {
void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read(const fs::path& path) { return read_whole_file(path); }

std::string digest(const fs::path& path) { return sha256_hex(read(path)); }

// Maps each file's relative path, with forward slashes, to its digest, so two directories can be
// compared with one equality. Empty folders leave no trace, and a missing directory gives an empty
// map.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().lexically_relative(dir).generic_string()] = digest(e.path());
    return out;
}

// Needs ffmpeg on the machine. The result is a one-second test pattern, 64 by 64 at 10 frames a
// second; -y overwrites an existing file instead of asking.
void make_video(const fs::path& path) {
    fs::create_directories(path.parent_path());
    const auto r =
        test_support::run_command({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc=duration=1:size=64x64:rate=10", "-pix_fmt", "yuv420p", path.string()});
    if (r.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + r.output);
}
}  // namespace files

// Sorted because directory iteration has no set order. Subfolders appear by name but are not
// entered, and a missing directory throws.
std::vector<std::string> ExportFixture::listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora
