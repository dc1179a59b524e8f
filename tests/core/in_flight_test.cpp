#include "core/in_flight.h"

#include "commands/common/temp_files.h"
#include "support/dir_entries.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
const std::string kOwn = ".velmora-0190abcd-0000-7000-8000-000000000001.part";
const std::string kLinked = ".velmora-0190abcd-0000-7000-8000-000000000002.part";
const std::string kFolderNamed = ".velmora-0190abcd-0000-7000-8000-000000000003.part";

struct RecordCase {
    const char* what;
    std::string record_name;
    // The record's text; "{folder}" stands for the folder holding the files.
    std::string text;
    bool removes_own_temporary;
};

std::string with_folder(std::string text, const fs::path& folder) {
    const std::string mark = "{folder}";
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), folder.string());
    return text;
}

// A record of a killed process is read from a file anyone who can write the data directory can
// plant; whatever it holds, the sweep removes nothing but a regular file of the program's own
// temporary name directly in the folder the record names.
TEST(InFlightRecords, OnlyAnOwnTemporaryInTheNamedFolderIsRemoved) {
    const std::vector<RecordCase> cases = {
        {"the folder form", kOwn, "{folder}/", true},
        {"the whole path, as records were written before", kOwn, "{folder}/" + kOwn, true},
        {"a NUL hiding a user's file", kOwn, "{folder}/film.mp4" + std::string(1, '\0') + "/" + kOwn, false},
        {"a NUL after the folder", kOwn, "{folder}/" + std::string(1, '\0'), false},
        {"a user's file as the whole path", kOwn, "{folder}/film.mp4", false},
        {"a record not named as a temporary", "film.mp4", "{folder}/", false},
        {"a separator past the temporary", kOwn, "{folder}/" + kOwn + "/", false},
        {"a step up", kOwn, "{folder}/sub/../", false},
        {"a step up in the whole path", kOwn, "{folder}/sub/../" + kOwn, false},
        {"a step in place", kOwn, "{folder}/./", false},
        {"a relative folder", kOwn, "relative/", false},
        {"a temporary of another name in the whole path", kOwn, "{folder}/sub/" + kLinked, false},
        {"a link named as a temporary", kLinked, "{folder}/", false},
        {"a directory named as a temporary", kFolderNamed, "{folder}/", false},
        {"a missing folder", kOwn, "{folder}/missing/", false},
        {"an empty record", kOwn, "", false},
    };
    for (const auto& c : cases) {
        TempDir data, folder;
        fs::create_directories(folder / "sub");
        std::ofstream(folder / "film.mp4") << "a user's file";
        std::ofstream(folder / kOwn) << "half written";
        std::ofstream(folder / ("sub/" + kLinked)) << "a temporary of that folder";
        fs::create_symlink(folder / "film.mp4", folder / kLinked);
        fs::create_directory(folder / kFolderNamed);
        const std::vector<std::string> before = entries_below(folder.path());

        fs::create_directories(data / "in-flight");
        std::ofstream(data / ("in-flight/" + c.record_name), std::ios::binary) << with_folder(c.text, folder.path());
        in_flight::remove_leftovers(data.path(), export_::is_temp_file_name);

        std::vector<std::string> expected = before;
        if (c.removes_own_temporary) std::erase(expected, kOwn);
        EXPECT_EQ(entries_below(folder.path()), expected) << c.what;
        EXPECT_TRUE(fs::is_empty(data / "in-flight")) << c.what << ": the record is gone either way";
    }
}

// A record written now is read back by the sweep: the temporary it stands for goes, its
// neighbours stay, even when the temporary was reached through a link and a step up.
TEST(InFlightRecords, ARecordWrittenNowLeadsToItsTemporary) {
    TempDir data, folder;
    fs::create_directories(folder / "real/sub");
    fs::create_directory_symlink(folder / "real", folder / "link");
    in_flight::keep_records_in(data.path());
    const fs::path temp = folder / "link/sub/.." / kOwn;
    std::ofstream(folder / "real/film.mp4") << "kept";
    {
        const in_flight::Record record(temp);
        std::ofstream(temp) << "half written";
        ASSERT_EQ(entries_below(data / "in-flight"), std::vector<std::string>{kOwn});
        in_flight::remove_leftovers(data.path(), export_::is_temp_file_name);  // as the next start would
    }
    EXPECT_EQ(entries_below(folder / "real"), (std::vector<std::string>{"film.mp4", "sub"}));
}
}  // namespace

}  // namespace velmora
