/*
 * Checks replace_file against what may already stand at the destination name: nothing, a file, a
 * symbolic link or a directory. Each case gets two fresh temporary directories, so the entry count
 * covers only the finished file and the destination. The link's target sits in the second
 * directory, where its unchanged text shows that the link was not written through.
 */
#include "core/replace_file.h"

#include "core/app_error.h"
#include "support/temp_dir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// The stream is a temporary that closes at the end of the statement, so the text is written out
// before the next call reads it.
void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

std::string contents_of(const fs::path& p) {
    std::ostringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
}

size_t entries(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(ReplaceFile, TheFinishedFileTakesTheNameAndNothingElseIsLeft) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dest, const fs::path& other)> before;
        bool replaced;
        size_t entries_after;  // in the directory, besides `other`
    } cases[] = {
        {"free name", [](const fs::path&, const fs::path&) {}, true, 1},
        {"an earlier file", [](const fs::path& d, const fs::path&) { write(d, "old package"); }, true, 1},
        {"a link to another file", [](const fs::path& d, const fs::path& o) { fs::create_symlink(o, d); }, true, 1},
        {"a directory", [](const fs::path& d, const fs::path&) { fs::create_directory(d); }, false, 2},
    };
    for (const auto& c : cases) {
        TempDir dir, elsewhere;
        const fs::path finished = dir / ".tmp-finished", dest = dir / "out.vmpkg", other = elsewhere / "other";
        write(other, "someone else's");
        write(finished, "new package");
        c.before(dest, other);
        if (c.replaced) {
            replace_file(finished, dest);
            // symlink_status does not follow links, so a destination that was still a link would
            // fail here even with a regular file as its target.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest))) << c.name;
            EXPECT_EQ(contents_of(dest), "new package") << c.name;
        } else {
            EXPECT_THROW(replace_file(finished, dest), AppError) << c.name;
            EXPECT_TRUE(fs::is_directory(dest)) << c.name;
            EXPECT_EQ(contents_of(finished), "new package") << c.name;
        }
        // Success leaves 1 entry because the finished file gave up its old name; the refused case
        // leaves 2, the directory and the finished file.
        EXPECT_EQ(entries(dir.path()), c.entries_after) << c.name;
        EXPECT_EQ(contents_of(other), "someone else's") << c.name;
    }
}
}  // namespace

}  // namespace velmora
