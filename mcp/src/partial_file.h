#pragma once
// A file being written into the working directory under a private hidden name. It only becomes
// visible under its real name once complete and flushed (Workdir::publish); a file abandoned
// half-way (failed download, cancelled call) is removed.
#include <filesystem>
#include <string>
#include <string_view>

namespace mcp {

class PartialFile {
public:
    explicit PartialFile(const std::filesystem::path& dir);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    void write(std::string_view bytes);
    // Flushes the contents to disk and closes the file.
    void finish();
    // The first bytes written, enough to recognise a media format.
    const std::string& head() const { return head_; }
    const std::filesystem::path& path() const { return path_; }
    // Called once the file lives on under its real name; the hidden name is then gone.
    void mark_published() { published_ = true; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::string head_;
    bool published_ = false;
};

}  // namespace mcp
