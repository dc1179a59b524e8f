#include "core/field_limits.h"
#include "db/ids.h"
#include "export_fixture.h"
#include "package_builder.h"
#include "support/oversized_request.h"

#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <unistd.h>

namespace velmora {

namespace {
namespace limits = field_limits;

// How much the process's peak memory grows while `run` runs, and how long it takes.
struct Cost {
    size_t peak_growth;
    double seconds;
};
template <class F>
Cost cost_of(F&& run) {
    const PeakMemory peak(::getpid());
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {static_cast<size_t>(peak.growth()), took.count()};
}

// SQL for a text of `chars` characters of three UTF-8 bytes each: the most bytes a limit allows
// without escapes.
std::string full(size_t chars) { return "replace(printf('%.*c', " + std::to_string(chars) + ", 'x'), 'x', '界')"; }
std::string full(std::string_view column) { return full(limits::chars_for(column)); }

// A project with every text of its project, episodes, shot, asset and asset version at its
// limit, six episodes of the longest script each: as large as a project may be without
// counting on more rows.
class PackageLimits : public ExportFixture {
protected:
    static constexpr int kEpisodes = 6;

    void SetUp() override {
        project = db::new_id();
        // Its paths lie in its own media directory, as an import requires.
        const std::string own_dir = project + "/";
        seed::exec(pool(),
                   "INSERT INTO project VALUES (?1," + full("title") + "," + full("title_en") + "," + full("genre") +
                       "," + full("logline") + "," + full("aspect_ratio") + "," + full("style_prompt") + "," +
                       full("negative_prompt") + ",'" + own_dir + "'||" +
                       full(limits::chars_for("media_root") - own_dir.size()) + ",1,2,0)",
                   {project});
        for (int no = 1; no <= kEpisodes; ++no)
            seed::exec(pool(),
                       "INSERT INTO episode VALUES (?,?,?," + full("title") + "," + full("logline") + "," +
                           full("script") + "," + full("recap") + "," + full("status") + ")",
                       {db::new_id(), project, no});
        const std::string episode = seed::rows(pool(), "SELECT id FROM episode WHERE no=1")[0]["id"];
        const std::string shot = db::new_id(), asset = db::new_id();
        seed::exec(pool(),
                   "INSERT INTO shot VALUES (?,?,1,1," + full("order_key") + ",5," + full("action_prompt") + "," +
                       full("dialogue") + "," + full("gen_mode") + "," + full("selected_take_id") + ")",
                   {shot, episode});
        seed::exec(pool(),
                   "INSERT INTO asset VALUES (?,?,'character'," + full("name") + "," + full("name_en") + ",1," +
                       full("extra") + ",1,2)",
                   {asset, project});
        // The reference list stays a list: its one path takes what the brackets leave.
        const std::string list_head = R"([{"path":")" + own_dir, list_tail = R"("}])";
        seed::exec(pool(),
                   "INSERT INTO asset_version VALUES (?,1," + full("desc_prompt") + "," + full("persona_prompt") +
                       ",'" + list_head + "'||" +
                       full(limits::chars_for("ref_images") - list_head.size() - list_tail.size()) + "||'" + list_tail +
                       "'," + full("variant") + "," + full("note") + ",1)",
                   {asset});
        seed::exec(pool(), "INSERT INTO shot_asset VALUES (?,?,1," + full("variant_key") + ")", {shot, asset});
    }

    // The rows of the project's tables that the other database lacks or holds otherwise, the
    // project's updated_at aside (it is the import's own). SQLite compares the long texts.
    int64_t rows_differing(const fs::path& other_database) {
        auto conn = pool().acquire();
        SQLite::Statement attach(*conn, "ATTACH ? AS there");
        attach.bind(1, other_database.string());
        attach.exec();
        int64_t differing = 0;
        for (const std::string table : {"project", "episode", "shot", "asset", "asset_version", "shot_asset"}) {
            std::string here, there;
            SQLite::Statement columns(*conn, "SELECT name FROM pragma_table_info(?) WHERE name<>'updated_at'");
            columns.bind(1, table);
            while (columns.executeStep()) {
                const std::string separator = here.empty() ? "" : ",";
                here += separator + "h." + columns.getColumn(0).getString();
                there += separator + "t." + columns.getColumn(0).getString();
            }
            differing +=
                conn->execAndGet("SELECT count(*) FROM main." + table + " h WHERE NOT EXISTS (SELECT 1 FROM there." +
                                 table + " t WHERE (" + there + ") IS (" + here + "))")
                    .getInt64();
            differing += conn->execAndGet("SELECT (SELECT count(*) FROM there." + table +
                                          ") - (SELECT count(*) FROM main." + table + ")")
                             .getInt64();
        }
        conn->exec("DETACH there");
        return differing;
    }

    std::string project;
};

TEST_F(PackageLimits, AProjectAtEveryLimitTravelsWhole) {
    const auto package = out / "p.vmpkg";
    const Cost exported = cost_of([&] {
        ok("project_export_package", {{"projectId", project}, {"destFile", package.string()}});
    });
    const size_t manifest_bytes = pkg::read_entry(package, "data.json").size();
    EXPECT_GT(manifest_bytes, kEpisodes * 3 * limits::kScriptChars);
    EXPECT_EQ(pkg::central_directory(files::read(package)).at(0).method, 0) << "so large a manifest is stored";

    OtherApp there;
    const Cost imported = cost_of([&] { there.ok("project_import_package", {{"srcFile", package.string()}}); });
    EXPECT_EQ(seed::count(there.pool(), "episode"), kEpisodes);
    EXPECT_EQ(rows_differing(there.dir.path() / "velmora.db"), 0) << "a text changed on the way";

    // Neither side holds the project whole, only a few of its records at a time.
    for (const auto& [side, c] : {std::pair{"export", exported}, std::pair{"import", imported}}) {
        std::cout << side << " of " << (manifest_bytes >> 20) << " MiB of records: " << c.seconds << " s, peak grew by "
                  << (c.peak_growth >> 20) << " MiB\n";
        EXPECT_LT(c.peak_growth, manifest_bytes) << side;
    }
}

TEST_F(ExportFixture, ARecordPastItsLimitsIsRefusedAndNothingIsImported) {
    const pkg::Sample s;
    const auto package = out / "p.vmpkg";
    Json manifest = s.manifest();
    std::string script;
    for (size_t i = 0; i <= limits::kScriptChars; ++i) script += "界";
    manifest["episodes"][0]["script"] = script;
    pkg::write_package(package, manifest.dump(), {{"media/" + s.take_path(), "take"}});

    EXPECT_EQ(fails("project_import_package", {{"srcFile", package.string()}}),
              Json({{"code", "E_PARAM"}, {"detail", "episode script is longer than 4000000 characters"}}));
    EXPECT_EQ(seed::count(pool(), "project"), 0);
    EXPECT_EQ(seed::count(pool(), "episode"), 0);
    EXPECT_FALSE(fs::exists(media() / s.take_path()));
}
}  // namespace

}  // namespace velmora
