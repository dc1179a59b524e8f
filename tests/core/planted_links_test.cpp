// Each writer of the program's files, with a link to a user's file planted where it writes: the
// user's file stays as it was and the write lands in a file of its own.
#include "commands/edit/render_journal.h"
#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/fresh_file.h"
#include "core/in_flight.h"
#include "secure/tokens.h"
#include "support/dir_entries.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
const std::string kUsersText = "the director's own notes\n";
constexpr unsigned kUsersMode = 0640;
const std::string kTemp = ".velmora-0190abcd-0000-7000-8000-0000000000aa.part";
const edit::UnfinishedRender kRender{"project-1", "run-1", "/films/cut.mp4", 5};
const std::string kRenderRecord = R"({"project_id":"project-1","dest_path":"/films/cut.mp4","started_at":5})";

std::string read(const fs::path& p) {
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A user's file outside the data directory, the target of every planted link.
struct UsersFolder {
    TempDir dir;
    fs::path file = dir / "notes.txt";
    UsersFolder() {
        std::ofstream(file, std::ios::binary) << kUsersText;
        fs::permissions(file, static_cast<fs::perms>(kUsersMode));
    }
    void expect_untouched(const std::string& what) const {
        EXPECT_EQ(entries_below(dir.path()), std::vector<std::string>{"notes.txt"}) << what;
        EXPECT_EQ(read(file), kUsersText) << what;
        EXPECT_EQ(mode_of(file), kUsersMode) << what;
    }
};

// The record of an export's temporary in `folder`: its folder's path ending in "/".
std::string in_flight_record_text(const fs::path& folder) { return fs::canonical(folder).string() + "/"; }

struct Writer {
    const char* what;
    std::string planted;  // below the data directory, where the link is put
    // Writes; what it returns is kept until the checks are done (a record lives with its object).
    std::function<std::shared_ptr<void>(const fs::path& data)> write;
    std::string written;  // below the data directory
    std::function<std::string(const fs::path& data)> content;
    unsigned mode;  // 0: as the process's mask leaves it
};

TEST(PlantedLinks, NothingIsWrittenThroughALinkAtATemporaryName) {
    const std::vector<Writer> writers = {
        {"the account's tokens", "cloud_tokens.json.part",
         [](const fs::path& data) {
             secure::file_store::write(data / "cloud_tokens.json", R"({"access":"a","refresh":"r"})");
             return nullptr;
         },
         "cloud_tokens.json", [](const fs::path&) { return std::string(R"({"access":"a","refresh":"r"})"); }, 0600},
        {"a media file or a download", "media/clip.mp4.part",
         [](const fs::path& data) {
             AtomicFile file(data / "media/clip.mp4");
             file.write("frames");
             file.commit();
             return nullptr;
         },
         "media/clip.mp4", [](const fs::path&) { return std::string("frames"); }, 0},
        {"a render's record", "renders/run-1.json.part",
         [](const fs::path& data) {
             edit::RenderJournal(data / "renders").record(kRender);
             return nullptr;
         },
         "renders/run-1.json", [](const fs::path&) { return kRenderRecord; }, 0600},
        {"an export's record", "in-flight/" + kTemp,
         [](const fs::path& data) {
             in_flight::keep_records_in(data);
             return std::make_shared<in_flight::Record>(data / "exports" / kTemp);
         },
         "in-flight/" + kTemp, [](const fs::path& data) { return in_flight_record_text(data / "exports"); }, 0600},
        {"an export's or a package's hidden file", "exports/" + kTemp,
         [](const fs::path& data) {
             const int fd = create_fresh_at(AT_FDCWD, data / "exports" / kTemp, 0600, data / "exports/cut.mp4");
             write_all(fd, "exported", data / "exports/cut.mp4");
             ::close(fd);
             return nullptr;
         },
         "exports/" + kTemp, [](const fs::path&) { return std::string("exported"); }, 0600},
    };
    for (const Writer& w : writers) {
        TempDir data;
        const UsersFolder users;
        for (const char* folder : {"media", "renders", "in-flight", "exports"}) fs::create_directory(data / folder);
        fs::create_symlink(users.file, data / w.planted);

        const std::shared_ptr<void> kept = w.write(data.path());

        users.expect_untouched(w.what);
        const fs::path written = data / w.written;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << w.what;
        EXPECT_EQ(read(written), w.content(data.path())) << w.what;
        if (w.mode) EXPECT_EQ(mode_of(written), w.mode) << w.what;
        for (const auto& e : fs::recursive_directory_iterator(data.path()))
            EXPECT_FALSE(e.is_symlink()) << w.what << ": " << e.path() << " is still a link";
    }
}

// What cannot be removed from a temporary's name refuses the write, saying which file and why.
TEST(PlantedLinks, AFolderAtATemporaryNameRefusesTheWrite) {
    TempDir data;
    fs::create_directories(data / "cloud_tokens.json.part/inside");
    try {
        write_file_atomically(data / "cloud_tokens.json", "tokens", 0600);
        ADD_FAILURE() << "written";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.code(), "E_IO");
        EXPECT_NE(e.detail().find((data / "cloud_tokens.json.part").string()), std::string::npos) << e.detail();
        EXPECT_NE(e.detail().find("something else holds its name"), std::string::npos) << e.detail();
    }
    EXPECT_EQ(entries_below(data.path()),
              (std::vector<std::string>{"cloud_tokens.json.part", "cloud_tokens.json.part/inside"}));
}

// The folders of records are held from the start: one swapped for a link later leads no record
// into the folder the link names; they go on into the folder held.
TEST(PlantedLinks, ARecordsFolderSwappedForALinkAfterTheStartLeadsNothingThere) {
    struct Case {
        const char* folder;
        std::function<std::shared_ptr<void>(const fs::path& data)> start;  // before the swap
        std::function<std::shared_ptr<void>(const std::shared_ptr<void>& started, const fs::path& data)> write;
        std::string written;
    } cases[] = {
        {"in-flight",
         [](const fs::path& data) {
             in_flight::keep_records_in(data);
             return nullptr;
         },
         [](const std::shared_ptr<void>&, const fs::path& data) {
             return std::make_shared<in_flight::Record>(data / kTemp);
         },
         kTemp},
        {"renders", [](const fs::path& data) { return std::make_shared<edit::RenderJournal>(data / "renders"); },
         [](const std::shared_ptr<void>& started, const fs::path&) {
             static_cast<edit::RenderJournal*>(started.get())->record(kRender);
             return nullptr;
         },
         "run-1.json"},
    };
    for (const auto& c : cases) {
        TempDir data;
        const UsersFolder users;
        const std::shared_ptr<void> started = c.start(data.path());
        const fs::path folder = data / c.folder, moved = data / (std::string(c.folder) + ".moved");
        fs::rename(folder, moved);
        fs::create_directory_symlink(users.dir.path(), folder);

        const std::shared_ptr<void> kept = c.write(started, data.path());

        users.expect_untouched(c.folder);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(moved / c.written))) << c.folder;
    }
}
}  // namespace

}  // namespace velmora
