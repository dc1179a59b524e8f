/*
 * Runs the schema migrations on SQLite files in temporary directories and checks the outcome
 * through SQL. db::init opens a pool on a path and brings the file up to date, while db::migrate
 * applies a given list to one raw connection, which lets a test stop at an older version or slip
 * in a migration of its own. Several tests build or damage a file through a raw connection, close
 * it and then open it through the pool, so they judge what was kept on disk. The last two tests
 * cover the finished schema's constraints and the pool's limit on connections.
 */
#include "db/migrations.h"

#include "db/pool.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace velmora {

namespace {
// Copies the first n embedded migrations, so a test can build a file as it stood at version n. n
// must not exceed the number embedded.
std::vector<db::EmbeddedMigration> first(size_t n) {
    const auto& all = db::embedded_migrations();
    return {all.begin(), all.begin() + static_cast<long>(n)};
}

// Reads the first column of the first row, so it suits queries that yield a single number, such as
// SELECT count(*).
int64_t count(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement st(db, sql);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// Joins all bookkeeping rows into one string, install time and duration included, so a migration
// that ran again or a row that was rewritten shows as a difference. hex turns the binary checksum
// into text that can be compared.
std::string dump_bookkeeping(SQLite::Database& db) {
    std::string out;
    SQLite::Statement st(db,
                         "SELECT version, description, success, hex(checksum), execution_time, installed_on "
                         "FROM schema_migrations ORDER BY version");
    while (st.executeStep())
        for (int i = 0; i < 6; ++i) out += st.getColumn(i).getString() + "|";
    return out;
}
}  // namespace

TEST(Migrations, FreshFileGetsAllTwelveWithBookkeeping) {
    TempDir dir;
    auto pool = db::init((dir / "velmora.db").string());
    auto conn = pool->acquire();
    const char* expected[] = {"init",
                              "settings",
                              "edit",
                              "edit tracks",
                              "edit audio",
                              "edit subtitle",
                              "edit clip filepath",
                              "edit clip duration",
                              "style cache",
                              "task job account",
                              "job service",
                              "task passing answer"};
    SQLite::Statement st(*conn,
                         "SELECT version, description, success, execution_time, length(checksum) "
                         "FROM schema_migrations ORDER BY version");
    int n = 0;
    while (st.executeStep()) {
        // Versions run from 1 without a gap, while n counts from 0 and also indexes the expected
        // descriptions: the row with n = 2 is version 3, "edit".
        EXPECT_EQ(st.getColumn(0).getInt64(), n + 1);
        EXPECT_EQ(st.getColumn(1).getString(), expected[n]);
        EXPECT_EQ(st.getColumn(2).getInt(), 1);
        EXPECT_GE(st.getColumn(3).getInt64(), 0);
        // length counts bytes for a blob, so each stored checksum is 48 bytes long.
        EXPECT_EQ(st.getColumn(4).getInt(), 48);
        ++n;
    }
    EXPECT_EQ(n, 12);
    for (const char* table : {"project", "episode", "shot", "take", "asset", "asset_version", "shot_asset", "gen_task",
                              "app_setting", "edit_track", "edit_clip", "style_cache"})
        EXPECT_EQ(
            count(*conn, std::string("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='") + table + "'"),
            1)
            << table;
    // The name pattern counts the schema's own indexes and leaves out those SQLite makes for its
    // unique constraints, whose names begin with sqlite_autoindex_.
    EXPECT_EQ(count(*conn, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"), 8);
}

TEST(Migrations, ReopeningChangesNothingAndOlderFilesCatchUp) {
    TempDir dir;
    const std::string path = (dir / "velmora.db").string();
    {
        // The connection lives in a block of its own, so it is closed before db::init opens the
        // same path.
        SQLite::Database raw(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Stops at version 4, so the rows below are stored without the columns that later
        // migrations add; the remaining eight migrations then run over existing data.
        db::migrate(raw, first(4));
        EXPECT_EQ(count(raw, "SELECT count(*) FROM schema_migrations"), 4);
        raw.exec("INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('p','t','p',1,1)");
        raw.exec("INSERT INTO edit_clip(id,project_id,order_key,take_id,created_at) VALUES('c','p','000001','',1)");
        raw.exec(
            "INSERT INTO gen_task(id,kind,target_type,target_id,request,provider_task_id,created_at,updated_at) "
            "VALUES('t','video','shot','s','{}','job_1',1,1)");
        // This take names task t, which keeps job_1 as its provider_task_id. After catching up,
        // the take must carry job_1 itself.
        raw.exec("INSERT INTO take(id,task_id,file_path,created_at) VALUES('k','t','p/k.mp4',1)");
    }
    std::string before;
    {
        auto pool = db::init(path);
        auto conn = pool->acquire();
        EXPECT_EQ(count(*conn, "SELECT count(*) FROM schema_migrations"), 12);
        // Rows that predate a column get its default; a kept job's account and service are not
        // known, a take stored before is taken for the job its task keeps, and no task shows an
        // answer its reads met.
        EXPECT_EQ(count(*conn,
                        "SELECT count(*) FROM gen_task WHERE provider_task_id='job_1' AND job_account_id IS NULL "
                        "AND job_account_email IS NULL AND job_service IS NULL AND passing_answer IS NULL "
                        "AND passing_since IS NULL"),
                  1);
        EXPECT_EQ(count(*conn, "SELECT count(*) FROM take WHERE id='k' AND provider_task_id='job_1'"), 1);
        SQLite::Statement clip(*conn,
                               "SELECT track, start_s, volume, muted, kind, text, pos_x, pos_y, file_path, "
                               "duration_s FROM edit_clip");
        ASSERT_TRUE(clip.executeStep());
        // The indexes follow the SELECT list above: 0 is track, 2 volume, 4 kind, 6 and 7 the
        // position, 8 file_path.
        EXPECT_EQ(clip.getColumn(0).getInt(), 0);
        EXPECT_EQ(clip.getColumn(2).getDouble(), 1.0);
        EXPECT_EQ(clip.getColumn(4).getString(), "av");
        EXPECT_EQ(clip.getColumn(6).getDouble(), 0.5);
        EXPECT_EQ(clip.getColumn(7).getDouble(), 0.88);
        EXPECT_EQ(clip.getColumn(8).getString(), "");
        // Taken once the file has caught up; the next open finds nothing to do and must leave this
        // text as it is.
        before = dump_bookkeeping(*conn);
    }
    auto pool = db::init(path);
    auto conn = pool->acquire();
    EXPECT_EQ(dump_bookkeeping(*conn), before);
}

// Files written by builds that kept the task list's index as a tenth migration, and files of
// builds that never had the lookup indexes, both open with every migration recorded (the tenth
// being today's) and every lookup index present.
TEST(Migrations, LookupIndexesLiveOutsideTheBookkeeping) {
    // Takes the number 10 that the embedded list gives to "task job account", so the version alone
    // cannot tell the two apart.
    const db::EmbeddedMigration tenth{
        10, "task created index",
        "-- The task list pages newest first; without this index every page sorts the whole table.\n"
        "CREATE INDEX idx_task_created ON gen_task(created_at);\n"};
    struct Case {
        const char* name;
        bool with_tenth;
    } cases[] = {{"recorded a tenth migration", true}, {"nine migrations, no lookup indexes", false}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = (dir / "velmora.db").string();
        {
            SQLite::Database raw(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            auto list = first(9);
            // With this entry the file starts with ten recorded versions and idx_task_created;
            // without it, with nine. Both must end at twelve, so the outcome cannot depend on
            // which kind of file was opened.
            if (c.with_tenth) list.push_back(tenth);
            db::migrate(raw, list);
            raw.exec(
                "INSERT INTO gen_task(id, kind, target_type, target_id, request, status, created_at, updated_at) "
                "VALUES ('t', 'video', 'shot', 's', '{}', 'queued', 1, 1)");
        }
        // The first open brings the file up to date; the second shows that the result holds when
        // the file is opened again.
        for (int open = 0; open < 2; ++open) {
            auto pool = db::init(path);
            auto conn = pool->acquire();
            EXPECT_EQ(count(*conn, "SELECT count(*) FROM schema_migrations"), 12) << c.name;
            EXPECT_EQ(count(*conn,
                            "SELECT count(*) FROM schema_migrations WHERE version=10 AND "
                            "description='task job account'"),
                      1)
                << c.name;
            EXPECT_EQ(count(*conn,
                            "SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                            "name IN ('idx_task_created', 'idx_task_target', 'idx_take_thumb')"),
                      3)
                << c.name;
            // The task stored before the first open has to survive both.
            EXPECT_EQ(count(*conn, "SELECT count(*) FROM gen_task"), 1) << c.name;
        }
    }
}

// Each case changes a complete file in one way, and the next open must throw. The one for version
// 10 borrows the description "task created index", which the test above sees accepted, but pairs
// it with another checksum, so the description alone is not enough to pass for that migration.
TEST(Migrations, RefusesDamagedBookkeeping) {
    struct Case {
        const char* name;
        const char* damage;
    } cases[] = {
        {"dirty row", "UPDATE schema_migrations SET success = 0 WHERE version = 3"},
        {"unknown version",
         "INSERT INTO schema_migrations(version, description, success, checksum, execution_time) "
         "VALUES (1000, 'future', 1, x'00', 0)"},
        {"other text as version 10",
         "UPDATE schema_migrations SET description = 'task created index', checksum = x'00' WHERE version = 10"},
        {"changed text", "UPDATE schema_migrations SET checksum = x'0011' WHERE version = 6"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = (dir / "velmora.db").string();
        { db::init(path); }
        {
            // Opened without OPEN_CREATE, so a missing file would throw here instead of becoming
            // an empty one.
            SQLite::Database raw(path, SQLite::OPEN_READWRITE);
            raw.exec(c.damage);
        }
        EXPECT_ANY_THROW(db::init(path)) << c.name;
    }
}

TEST(Migrations, FailingMigrationKeepsEarlierOnesAndLeavesNoRow) {
    TempDir dir;
    SQLite::Database raw((dir / "velmora.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    auto list = first(2);
    // The first statement succeeds and the second fails, so the table half has already been made
    // when the error comes. Its absence afterwards shows that a migration is undone as a whole,
    // while the two before it stay recorded.
    list.push_back({3, "broken", "CREATE TABLE half(x); SELECT * FROM no_such_table;"});
    EXPECT_THROW(db::migrate(raw, list), SQLite::Exception);
    EXPECT_EQ(count(raw, "SELECT count(*) FROM schema_migrations"), 2);
    EXPECT_EQ(count(raw, "SELECT count(*) FROM sqlite_master WHERE name='half'"), 0);
}

// Builds a small set of valid rows, then tries statements that each break one rule against them.
// Every refused statement relies on the rows above it, so changing those can make it fail for
// another reason or not at all.
TEST(Schema, ConstraintsHold) {
    TempDir dir;
    auto pool = db::init((dir / "velmora.db").string());
    auto conn = pool->acquire();
    auto& db = *conn;
    db.exec("INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('p','t','p',1,1)");
    db.exec("INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('q','t','q',1,1)");
    // This episode and the next both carry number 1 and are accepted because their projects
    // differ; e3 below repeats number 1 within p and is refused.
    db.exec("INSERT INTO episode(id,project_id,no) VALUES('e1','p',1)");
    db.exec("INSERT INTO episode(id,project_id,no) VALUES('e2','q',1)");
    db.exec("INSERT INTO shot(id,episode_id,scene_no,shot_no,order_key) VALUES('s','e1',1,1,'000001')");
    db.exec(
        "INSERT INTO gen_task(id,kind,target_type,target_id,request,created_at,updated_at) "
        "VALUES('t','video','shot','s','{}',1,1)");
    // A take may lack a shot, but its task must exist: t does, while "nope" below does not.
    db.exec("INSERT INTO take(id,shot_id,task_id,file_path,created_at) VALUES('k',NULL,'t','x.mp4',1)");
    // No asset row "a" exists, so the link does not require one. The refused insert below gives
    // version 2 for the same shot and asset, which shows that the pair must be unique whatever the
    // version.
    db.exec("INSERT INTO shot_asset(shot_id,asset_id,asset_version) VALUES('s','a',1)");
    struct Refused {
        const char* what;
        const char* sql;
    } refused[] = {
        {"asset kind",
         "INSERT INTO asset(id,project_id,kind,name,created_at,updated_at) VALUES('a','p','music','n',1,1)"},
        {"episode number twice", "INSERT INTO episode(id,project_id,no) VALUES('e3','p',1)"},
        {"take without task", "INSERT INTO take(id,task_id,file_path,created_at) VALUES('k2','nope','x',1)"},
        {"asset picked twice", "INSERT INTO shot_asset(shot_id,asset_id,asset_version) VALUES('s','a',2)"},
        {"shot still referenced", "DELETE FROM shot WHERE id='s'"},
    };
    for (const auto& r : refused) EXPECT_THROW(db.exec(r.sql), SQLite::Exception) << r.what;
    // With the link gone, the DELETE that was refused a moment ago goes through, so the link was
    // what held the shot.
    db.exec("DELETE FROM shot_asset WHERE shot_id='s'");
    db.exec("DELETE FROM shot WHERE id='s'");
}

TEST(Pool, NeverOpensMoreThanFourConnections) {
    TempDir dir;
    auto pool = db::init((dir / "velmora.db").string());
    std::vector<db::Conn> held;
    // Uses up the whole allowance, so the waiter's acquire can only return after one of these is
    // given back.
    for (int i = 0; i < 4; ++i) held.push_back(pool->acquire());
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        auto c = pool->acquire();
        got = true;
    });
    // Gives the waiter time to reach acquire. A slow start cannot fail the check below; only a
    // fifth connection handed out can.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got);
    // Destroying a Conn returns its connection to the pool and lets the waiter go on; join would
    // otherwise never return.
    held.pop_back();
    waiter.join();
    EXPECT_TRUE(got);
}

}  // namespace velmora
