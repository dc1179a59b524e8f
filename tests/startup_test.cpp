#include "startup.h"
#include "core/private_temp_dir.h"
#include "support/temp_dir.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace velmora {

namespace fs = std::filesystem;

namespace {
using std::chrono::minutes;

fs::path write(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "half written";
    return file;
}

void age(const fs::path& path, minutes ago) { fs::last_write_time(path, fs::file_time_type::clock::now() - ago); }

// Every entry below dir by its "/"-separated relative path, sorted.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(e.path().lexically_relative(dir).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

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

// A download or import killed part-way leaves ".part" files in the media directory; the next
// start removes them before the queue resumes, and nothing else.
TEST(StartCleanup, HalfWrittenMediaFilesOfAKilledProcessAreRemoved) {
    TempDir data;
    const fs::path media = data / "media";
    for (const char* name : {"p/episodes/e/shots/s/takes/0190.mp4.part", "thumbs/0190.jpg.part",
                             "p/.velmora-0190abcd-0000-7000-8000-000000000000.part"})
        write(media / name);
    for (const char* name : {"p/episodes/e/shots/s/takes/0190.mp4", "p/.part", "p/notes.part.txt"}) write(media / name);

    const States states = startup::setup(data.path(), {.resume_tasks = false});
    EXPECT_EQ(entries(media),
              (std::vector<std::string>{"p", "p/.part", "p/episodes", "p/episodes/e", "p/episodes/e/shots",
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
    std::vector<std::string> found = entries(tmp.path());
    std::erase_if(found, [&](const std::string& e) { return e.starts_with(data.path().filename().string()); });
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(found, kept);
}
}  // namespace

}  // namespace velmora
