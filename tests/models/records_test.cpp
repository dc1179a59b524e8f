/*
 * Reads rows of a small SQLite database into record types and checks the members and the JSON they
 * give. The fixture builds a new database for each test, and `read` runs a query on its one
 * connection and turns every row into a record. The first test covers nulls, defaults and joined
 * counts; the second covers values of the wrong type and missing columns.
 */
#include "models/records.h"

#include "core/app_error.h"
#include "db/migrations.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace velmora {

namespace {
class Records : public ::testing::Test {
protected:
    // The rows go in parents first, so each one names only ids that already exist. Take k1 has
    // neither shot nor duration, while k2 has both, to cover null and set values.
    Records() : pool(db::init((dir / "velmora.db").string())), conn(pool->acquire()) {
        (*conn).exec(R"(
          INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('p','T','p',1,2);
          INSERT INTO episode(id,project_id,no) VALUES('e','p',1);
          INSERT INTO shot(id,episode_id,scene_no,shot_no,order_key) VALUES('s','e',1,1,'000001');
          INSERT INTO asset(id,project_id,kind,name,created_at,updated_at) VALUES('a','p','character','Lin',1,1);
          INSERT INTO asset_version(asset_id,version,desc_prompt,created_at) VALUES('a',1,'tall',1);
          INSERT INTO shot_asset(shot_id,asset_id,asset_version) VALUES('s','a',1);
          INSERT INTO gen_task(id,kind,target_type,target_id,request,created_at,updated_at) VALUES('t','image','asset','a','{}',1,1);
          INSERT INTO take(id,shot_id,task_id,file_path,duration_s,created_at) VALUES('k1',NULL,'t','x.jpg',NULL,1);
          INSERT INTO take(id,shot_id,task_id,file_path,duration_s,created_at) VALUES('k2','s','t','y.mp4',5.0,1);
        )");
    }

    template <class Record>
    std::vector<Record> read(const std::string& sql) {
        SQLite::Statement st(*conn, sql);
        return read_all<Record>(st);
    }

    // The order of these members matters: the directory must exist before the pool opens its file,
    // and on destruction the connection goes first, then the pool, then the directory.
    TempDir dir;
    db::PoolPtr pool;
    db::Conn conn;
};
TEST_F(Records, MembersNullsAndDefaults) {
    auto plain = read<Project>("SELECT * FROM project");
    ASSERT_EQ(plain.size(), 1u);
    // Comparing the whole text fixes the order of the members as well as their values. Columns
    // left out of the insert show as null or as their default, such as "9:16", and the two counts
    // as 0.
    EXPECT_EQ(plain[0].to_json().dump(),
              R"({"id":"p","title":"T","title_en":null,"genre":null,"logline":null,"aspect_ratio":"9:16",)"
              R"("style_prompt":"","negative_prompt":"","media_root":"p","created_at":1,"updated_at":2,"archived":0,)"
              R"("episode_count":0,"asset_count":0})");
    // The counts are filled from query columns of the same name, so a query that wants them has to
    // supply these aliases.
    auto counted = read<Project>(
        "SELECT *, (SELECT count(*) FROM episode WHERE project_id=p.id) AS episode_count, "
        "(SELECT count(*) FROM asset WHERE project_id=p.id) AS asset_count FROM project p");
    EXPECT_EQ(counted[0].episode_count, 1);
    EXPECT_EQ(counted[0].asset_count, 1);

    auto episode = read<Episode>("SELECT * FROM episode");
    EXPECT_EQ(episode[0].to_json().size(), 9u);
    EXPECT_EQ(episode[0].to_json()["status"], "planning");

    auto asset = read<Asset>("SELECT * FROM asset");
    const auto aj = asset[0].to_json();
    EXPECT_EQ(aj.size(), 14u);
    // Empty although version 1 of this asset has 'tall': the prompt comes from the selected row,
    // and this query does not join asset_version.
    EXPECT_EQ(aj["desc_prompt"], "");
    EXPECT_EQ(aj["ref_images"], "");
    EXPECT_TRUE(aj["persona_prompt"].is_null());
    EXPECT_EQ(aj["ref_count"], 0);

    auto version = read<AssetVersion>("SELECT * FROM asset_version");
    EXPECT_EQ(version[0].to_json().size(), 8u);
    EXPECT_EQ(version[0].to_json()["ref_images"], "[]");  // the text, not an array

    auto pick = read<ShotAssetEntry>("SELECT * FROM shot_asset");
    // This record writes its own braces, and `take` is called on a moved writer, which is not used
    // afterwards. The query has no name or kind, and both come out as empty text.
    JsonWriter pick_text;
    pick[0].write(pick_text);
    EXPECT_EQ(std::move(pick_text).take(),
              R"({"shot_id":"s","asset_id":"a","asset_version":1,"variant_key":null,"name":"","kind":""})");

    // The order by id makes index 0 the take with nulls, k1, and index 1 the take with a duration,
    // k2.
    auto takes = read<Take>("SELECT * FROM take ORDER BY id");
    EXPECT_EQ(takes[0].to_json().dump(),
              R"({"id":"k1","shot_id":null,"task_id":"t","file_path":"x.jpg","thumb_path":null,"duration_s":null,)"
              R"("sha256":null,"created_at":1})");
    EXPECT_EQ(takes[1].to_json()["duration_s"], 5.0);

    auto shots = read<Shot>("SELECT * FROM shot");
    JsonWriter shot_text;
    // Unlike the entry above, Shot writes only its members, so the caller has to open and close
    // the object; without these calls the text would not parse.
    shot_text.begin_object();
    shots[0].write(shot_text);
    shot_text.end_object();
    const OJson flat = OJson::parse(std::move(shot_text).take());
    EXPECT_EQ(flat.size(), 10u);
    EXPECT_EQ(flat.begin().key(), "id");
}

// Row p is valid and comes first by id, and row q then yields 42 as its title. The read must throw
// rather than return the one good record.
TEST_F(Records, WrongStorageClassFailsTheWholeList) {
    (*conn).exec("INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('q','Q','q',1,1)");
    try {
        // The column's TEXT affinity would convert a stored number, so the number comes from the query.
        read<Project>(
            "SELECT id, CASE id WHEN 'q' THEN 42 ELSE title END AS title, title_en, genre, logline, "
            "aspect_ratio, style_prompt, negative_prompt, media_root, created_at, updated_at, archived "
            "FROM project ORDER BY id");
        FAIL() << "a number in a text column must fail the read";
    } catch (const std::exception& e) {
        const auto err = AppError::from(e);
        EXPECT_STREQ(err.code(), "E_DB");
        // The detail has to name the column, so that the bad value can be found.
        EXPECT_NE(err.detail().find("title"), std::string::npos) << err.detail();
    }
    // A NULL reaching a required member reads as empty text / 0.
    auto joined = read<ShotAssetEntry>("SELECT sa.*, NULL AS name, NULL AS kind FROM shot_asset sa");
    EXPECT_EQ(joined[0].name, "");
    // A required member whose column is missing fails.
    EXPECT_ANY_THROW(read<Take>("SELECT id FROM take"));
}

}  // namespace

}  // namespace velmora
