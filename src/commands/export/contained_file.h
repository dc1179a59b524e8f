#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::export_ {

// Files written below a root directory that no link can lead out of, and put in place all
// together once every one is complete. Every directory on the way is opened without following
// links (a missing one is created, mode 0777 before the process's mask); each file's data goes
// to a hidden temporary file in its real parent directory, opened without following a link
// either. place() renames each over its name; until then, and after any failure, the
// temporary files are removed, so a failed import leaves none of its files behind.
class StagedFiles {
public:
    explicit StagedFiles(std::filesystem::path root) : root_(std::move(root)) {}
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();  // removes the temporary files not yet placed

    // One file being written. Several may be written at once, from different threads.
    class Writer {
    public:
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        ~Writer();  // removes the temporary file unless finished

        void write(std::string_view bytes);
        // The data is complete: the file waits with the others to be placed.
        void finish();

    private:
        friend class StagedFiles;
        Writer(StagedFiles& set, std::string_view relative);

        StagedFiles& set_;
        std::string relative_, temp_;
        std::filesystem::path shown_;  // for error texts
        int dir_ = -1, fd_ = -1;
    };

    // `relative` has passed the media store's checked join ("/"-separated, no "." or "..").
    Writer open(std::string_view relative) { return Writer(*this, relative); }
    // Renames every finished file over its name, in the order they were finished: a link
    // standing there is replaced, never followed.
    void place();

private:
    struct Finished {
        std::string relative, temp;
    };
    std::filesystem::path root_;
    std::mutex mutex_;
    std::vector<Finished> finished_;
    size_t placed_ = 0;
};

}  // namespace velmora::export_
