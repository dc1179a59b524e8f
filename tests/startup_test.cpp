#include "startup.h"

#include "cloud/base64.h"
#include "commands/edit/render_registry.h"
#include "commands/export/output_file.h"
#include "core/in_flight.h"
#include "core/private_temp_dir.h"
#include "db/ids.h"
#include "support/dir_entries.h"
#include "support/production_fixture.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using std::chrono::minutes;

fs::path write(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "half written";
    return file;
}

size_t files_in(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

void age(const fs::path& path, minutes ago) { fs::last_write_time(path, fs::file_time_type::clock::now() - ago); }

// The process's temporary directory is one of the test's own while this lives.
class OwnTemporaryDirectory {
public:
    OwnTemporaryDirectory() {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~OwnTemporaryDirectory() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    const fs::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

// A download or import killed part-way leaves ".part" files of its own naming in the media
// directory; the next start removes them before the queue resumes, and nothing else: a user's
// clip that happens to end in ".part" stays.
TEST(StartCleanup, HalfWrittenMediaFilesOfAKilledProcessAreRemoved) {
    TempDir data;
    const fs::path media = data / "media";
    for (const char* name : {"p/episodes/e/shots/s/takes/0190abcd-0000-7000-8000-000000000000.mp4.part",
                             "thumbs/0190abcd-0000-7000-8000-000000000001.jpg.part",
                             "p/.velmora-0190abcd-0000-7000-8000-000000000002.part"})
        write(media / name);
    for (const char* name :
         {"p/episodes/e/shots/s/takes/0190.mp4", "p/.part", "p/notes.part.txt", "p/edit/clip.part",
          "p/edit/take.mp4.part", "p/edit/0190abcd-0000-7000-8000-000000000003.part", "p/edit/.velmora-mine.part"})
        write(media / name);

    const States states = startup::setup(data.path(), {.resume_tasks = false});
    EXPECT_EQ(entries_below(media),
              (std::vector<std::string>{"p", "p/.part", "p/edit", "p/edit/.velmora-mine.part",
                                        "p/edit/0190abcd-0000-7000-8000-000000000003.part", "p/edit/clip.part",
                                        "p/edit/take.mp4.part", "p/episodes", "p/episodes/e", "p/episodes/e/shots",
                                        "p/episodes/e/shots/s", "p/episodes/e/shots/s/takes",
                                        "p/episodes/e/shots/s/takes/0190.mp4", "p/notes.part.txt", "thumbs"}));
}

// A render's text files live in a directory of their own in the temporary directory; a
// killed process leaves it behind and a later start removes it, but never one in use.
TEST(StartCleanup, TextDirectoriesOfKilledRendersAreRemoved) {
    OwnTemporaryDirectory tmp;
    for (const char* name : {"vm_sub_Ab12Cd/line0.txt", "vm_asr_Xy34Zq/mix.mp3"})
        age(write(tmp.path() / name).parent_path(), minutes(90));
    const PrivateTempDir in_use("vm_sub_");
    write(in_use.path() / "line0.txt");
    age(in_use.path(), minutes(90));
    write(tmp.path() / "vm_sub_Ef56Gh/line0.txt");  // just made: its render may not hold it yet
    for (const char* name : {"vm_subtitles/a.txt", "other/a.txt"})
        age(write(tmp.path() / name).parent_path(), minutes(90));

    TempDir data;
    const States states = startup::setup(data.path(), {.resume_tasks = false});
    std::vector<std::string> kept = {"other",
                                     "other/a.txt",
                                     "vm_sub_Ef56Gh",
                                     "vm_sub_Ef56Gh/line0.txt",
                                     "vm_subtitles",
                                     "vm_subtitles/a.txt",
                                     in_use.path().filename().string(),
                                     in_use.path().filename().string() + "/line0.txt"};
    std::vector<std::string> found = entries_below(tmp.path());
    std::erase_if(found, [&](const std::string& e) { return e.starts_with(data.path().filename().string()); });
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(found, kept);
}

// Inserts a take row naming the video (relative to the media directory) and writes the video.
void add_take(const States& states, const std::string& id, const std::string& video) {
    auto conn = states.app->pool->acquire();
    conn->exec(
        "INSERT OR IGNORE INTO gen_task (id,kind,target_type,target_id,request,created_at,updated_at) "
        "VALUES ('t','video','shot','s','{}',1,1)");
    conn->exec("INSERT INTO take (id,task_id,file_path,created_at) VALUES ('" + id + "','t','" + video + "',1)");
}

// The files set aside below the data directory's one dated folder, by their path below it.
std::vector<std::string> set_aside(const fs::path& data_dir) {
    const fs::path dir = data_dir / "unlinked-takes";
    if (!fs::exists(dir)) return {};
    EXPECT_EQ(files_in(dir), 1u) << "one folder for the day";
    const fs::path day = fs::directory_iterator(dir)->path();
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(day))
        if (e.is_regular_file()) out.push_back(e.path().lexically_relative(day).generic_string());
    return out;
}

// A take file no row names may be the only copy of a paid generation (a process killed before
// its row, or a database that lost it): the next start sets it aside and removes nothing.
TEST(StartCleanup, TakeFilesThatNoRowNamesAreSetAside) {
    TempDir data;
    const fs::path media = data / "media";
    const std::string takes = "p/episodes/e/shots/s/takes/";
    {
        const States states = startup::setup(data.path(), {.resume_tasks = false});
        auto conn = states.app->pool->acquire();
        conn->exec(
            "INSERT INTO gen_task (id,kind,target_type,target_id,request,created_at,updated_at) "
            "VALUES ('t','video','shot','s','{}',1,1)");
        conn->exec("INSERT INTO take (id,task_id,file_path,thumb_path,created_at) VALUES ('k','t','" + takes +
                   "0190abcd-0000-7000-8000-000000000001.mp4','" + takes +
                   "0190abcd-0000-7000-8000-000000000002.jpg',1)");
    }
    for (const std::string name :
         {"0190abcd-0000-7000-8000-000000000001.mp4", "0190abcd-0000-7000-8000-000000000002.jpg",
          "0190abcd-0000-7000-8000-000000000003.mp4", "mine.mp4"})
        write(media / (takes + name));
    write(media / "p/edit/0190abcd-0000-7000-8000-000000000004.mp4");

    const States states = startup::setup(data.path(), {.resume_tasks = false});
    EXPECT_FALSE(fs::exists(media / (takes + "0190abcd-0000-7000-8000-000000000003.mp4")));
    EXPECT_EQ(set_aside(data.path()), std::vector<std::string>{takes + "0190abcd-0000-7000-8000-000000000003.mp4"});
    for (const std::string kept :
         {takes + "0190abcd-0000-7000-8000-000000000001.mp4", takes + "0190abcd-0000-7000-8000-000000000002.jpg",
          takes + "mine.mp4", std::string("p/edit/0190abcd-0000-7000-8000-000000000004.mp4")})
        EXPECT_TRUE(fs::exists(media / kept)) << kept;
}

// Restoring an older database (a backup, a sync tool) forgets the newer takes; their videos
// survive the next start, and restoring the newer database brings them back to their place.
TEST(StartCleanup, ARestoredOlderDatabaseLeavesTheNewerTakesRecoverable) {
    TempDir data, backups;
    const fs::path media = data / "media";
    const std::string older = "p/episodes/e/shots/s/takes/0190abcd-0000-7000-8000-00000000000a.mp4";
    const std::string newer = "p/episodes/e/shots/s/takes/0190abcd-0000-7000-8000-00000000000b.mp4";
    // A backup as a tool makes it: one file holding what the database holds, its log included.
    const auto keep_database = [&](const char* name) {
        SQLite::Database((data / "velmora.db").string(), SQLite::OPEN_READWRITE, 10000)
            .exec("VACUUM INTO '" + (backups / name).string() + "'");
    };
    const auto restore_database = [&](const char* name) {
        for (const char* log : {"velmora.db-wal", "velmora.db-shm"}) fs::remove(data / log);
        fs::copy_file(backups / name, data / "velmora.db", fs::copy_options::overwrite_existing);
    };
    {
        const States states = startup::setup(data.path(), {.resume_tasks = false});
        add_take(states, "a", older);
        write(media / older);
    }
    keep_database("older.db");
    {
        const States states = startup::setup(data.path(), {.resume_tasks = false});
        add_take(states, "b", newer);
        write(media / newer);
    }
    keep_database("newer.db");

    restore_database("older.db");
    { const States states = startup::setup(data.path(), {.resume_tasks = false}); }
    EXPECT_TRUE(fs::exists(media / older));
    EXPECT_FALSE(fs::exists(media / newer));
    EXPECT_EQ(set_aside(data.path()), std::vector<std::string>{newer});

    restore_database("newer.db");
    { const States states = startup::setup(data.path(), {.resume_tasks = false}); }
    EXPECT_TRUE(fs::exists(media / older));
    EXPECT_TRUE(fs::exists(media / newer)) << "the newer database's take is back in place";
    EXPECT_EQ(set_aside(data.path()), std::vector<std::string>{});
}

// An export killed part-way leaves its hidden file in the user's folder; the data directory
// recorded it, so the next start removes it there, and nothing else of that folder.
TEST(StartCleanup, TheHiddenFileOfAKilledExportIsRemovedWhereverItWas) {
    TempDir data, folder;
    { const States states = startup::setup(data.path(), {.resume_tasks = false}); }
    write(folder / "film.zip");
    write(folder / ".velmora-0190abcd-0000-7000-8000-000000000009.part");  // not recorded: not this data's
    const pid_t exporter = ::fork();
    ASSERT_GE(exporter, 0);
    if (exporter == 0) {
        in_flight::keep_records_in(data.path());
        export_::OutputFile out(folder / "film.zip");
        out.write("half of a package");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(exporter, &status, 0), exporter);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(entries_below(folder.path()).size(), 3u) << "the killed export left its hidden file";

    const States states = startup::setup(data.path(), {.resume_tasks = false});
    EXPECT_EQ(entries_below(folder.path()),
              (std::vector<std::string>{".velmora-0190abcd-0000-7000-8000-000000000009.part", "film.zip"}));
    EXPECT_EQ(files_in(data / "in-flight"), 0u) << "the record went with it";
}

// The data directory's record folders may be links to a user's folder (made by hand, or by a
// program that could write there): a start reads, records and removes nothing through them,
// whatever the files there are named.
TEST(StartCleanup, ARecordFolderThatIsALinkLeadsNowhere) {
    const std::vector<std::string> users_files = {".velmora-0190abcd-0000-7000-8000-000000000009.part",
                                                  "0190abcd-0000-7000-8000-00000000000a.json", "budget-2025.json",
                                                  "notes.txt", "report.json"};
    for (const char* folder : {"in-flight", "renders"}) {
        SCOPED_TRACE(folder);
        TempDir data, users;
        for (const auto& name : users_files) write(users / name);
        fs::create_directory_symlink(users.path(), data / folder);

        const States states = startup::setup(data.path(), {.resume_tasks = false});
        EXPECT_TRUE(edit::RenderRegistry::shared().take_unfinished().empty());
        // What a render and an export record while they run.
        edit::RunningRender render(edit::RenderRegistry::shared(), "p", (users / "film.mp4").string());
        const in_flight::Record exporting(users / ".velmora-0190abcd-0000-7000-8000-00000000000b.part");
        EXPECT_EQ(entries_below(users.path()), users_files);
        EXPECT_TRUE(fs::is_symlink(data / folder));
        render.succeeded();
    }
}

// A shot's take may be named by more than its take row: by an asset's reference list (the head
// version's, or an older one that shots may still pin), its avatar or a voice's sample.
// Deleting the shot removes its take rows; the next start leaves such a file in place, and
// brings back one that an earlier start set aside, so that the reference opens as before.
struct ShotTake {
    std::string shot, take, path, bytes;
};

class TakeFilesNamedElsewhere : public ProductionFixture {
protected:
    // The video of a take of a new shot, where the queue stores it.
    ShotTake shot_take() {
        ShotTake t;
        t.shot = make_shot(episode);
        t.path = project + "/episodes/" + episode + "/shots/" + t.shot + "/takes/" + db::new_id() + ".mp4";
        t.bytes = "video of " + t.shot;
        fs::create_directories((media / t.path).parent_path());
        std::ofstream(media / t.path) << t.bytes;
        t.take = insert_take(t.shot, insert_task("video", "shot", t.shot, "{}", 1), t.path, 1, "ab12");
        return t;
    }
    std::string asset(const char* kind, const Json& more = Json::object()) {
        return make_asset(project, kind, kind, more);
    }

    fs::path media = dir / "media";
    std::string project = make_project();
    std::string episode = make_episode(project);
};

struct Naming {
    const char* name;
    std::function<void(const ShotTake&)> name_it;  // beside its take row, before its shot goes
    bool kept = true;
};

TEST_F(TakeFilesNamedElsewhere, SurviveTheirShotsDeletionAndTheNextStart) {
    const std::vector<Naming> cases = {
        {"a reference image added from the take",
         [&](const ShotTake& t) {
             ok("asset_add_ref_from_take", {{"assetId", asset("character")}, {"takeId", t.take}});
         }},
        {"a reference image since removed, still in the older version",
         [&](const ShotTake& t) {
             const std::string a = asset("prop");
             ok("asset_add_ref_from_take", {{"assetId", a}, {"takeId", t.take}});
             ok("asset_remove_ref_image", {{"assetId", a}, {"path", t.path}});
         }},
        {"a character's avatar",
         [&](const ShotTake& t) {
             ok("asset_update",
                {{"id", asset("character")}, {"patch", {{"extra", {{"avatar", t.path}, {"age", 30}}}}}});
         }},
        {"a voice's sample",
         [&](const ShotTake& t) {
             asset("voice", {{"extra", {{"voice_type", "c1"}, {"sample_path", t.path}}}});
         }},
        {"a reference image whose file an earlier start set aside",
         [&](const ShotTake& t) {
             ok("asset_add_ref_from_take", {{"assetId", asset("scene")}, {"takeId", t.take}});
             const fs::path aside = dir / "unlinked-takes" / "2000-01-01" / t.path;
             fs::create_directories(aside.parent_path());
             fs::rename(media / t.path, aside);
         }},
        {"nothing but its take row", [](const ShotTake&) {}, false},
    };
    // Stored texts that are no list, no object or no JSON at all do not stop the sweep.
    const std::string odd = asset("prop");
    exec("UPDATE asset SET extra='not json' WHERE id=?", {odd});
    exec(R"(INSERT INTO asset_version (asset_id,version,desc_prompt,ref_images,created_at) VALUES
            (?,7,'','broken [',1), (?,8,'','["text",3,null,{"path":4}]',1), (?,9,'','{"path":"x"}',1))",
         {odd, odd, odd});

    std::vector<ShotTake> takes;
    for (const auto& c : cases) {
        takes.push_back(shot_take());
        c.name_it(takes.back());
    }
    for (const auto& t : takes) ok("shot_delete", {{"id", t.shot}});
    restart();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ShotTake& t = takes[i];
        EXPECT_EQ(count("SELECT count(*) FROM take WHERE id=?", {t.take}), 0) << "the take row went with its shot";
        if (cases[i].kept) {
            EXPECT_EQ(ok("fetch_image_data", {{"url", t.path}}), cloud::base64_encode(t.bytes));
        } else {
            EXPECT_FALSE(fs::exists(media / t.path));
            const auto days = fs::directory_iterator(dir / "unlinked-takes");
            EXPECT_TRUE(std::any_of(fs::begin(days), fs::end(days), [&](const fs::directory_entry& day) {
                return fs::exists(day.path() / t.path);
            })) << "set aside, not removed";
        }
    }
}
}  // namespace

}  // namespace velmora
