#pragma once
#include <filesystem>
#include <string_view>

namespace export_ {

// A file written below a root directory that no link can lead out of: every directory on
// the way is opened without following links (a missing one is created, mode 0777 before the
// process's mask), the data goes to "<name>.part" in the real parent directory, opened
// without following a link either, and is renamed over the name on commit.
class ContainedFile {
public:
    // `relative` has passed the media store's checked join ("/"-separated, no "." or "..").
    ContainedFile(const std::filesystem::path& root, std::string_view relative);
    ContainedFile(const ContainedFile&) = delete;
    ContainedFile& operator=(const ContainedFile&) = delete;
    ~ContainedFile();  // removes the ".part" file unless committed

    void write(std::string_view bytes);
    void commit();

private:
    std::filesystem::path shown_;  // for error texts
    std::string name_, part_;
    int dir_ = -1, fd_ = -1;
    bool committed_ = false;
};

}  // namespace export_
