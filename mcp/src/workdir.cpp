/*
 * Puts result bytes on disk under a name that no existing file holds. write() fills a PartialFile
 * and passes it to publish(), which hard-links it to the first free name and then drops the old
 * one. Failures the code detects here leave as ToolFailure with a code and a message.
 */
#include "workdir.h"

#include "tool_failure.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mcp {
namespace {

constexpr size_t kMaxStem = 100;
constexpr int kMaxNameTries = 1000;

// A new directory entry is durable only once the directory itself is flushed.
void sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the file already has its name by now, so a failed flush is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Workdir::Workdir(const std::filesystem::path& root) {
    if (root.empty()) throw ToolFailure("E_CONFIG", "VELMORA_WORKDIR is not set");
    std::error_code ec;
    root_ = std::filesystem::absolute(root, ec).lexically_normal();
    // Skipped when absolute() failed, so that its error is still in ec for the check below.
    if (!ec) std::filesystem::create_directories(root_, ec);
    if (ec) throw ToolFailure("E_IO", "cannot create the working directory " + root.string() + ": " + ec.message());
}

std::filesystem::path Workdir::publish(PartialFile& file, const std::string& stem, const std::string& ext) const {
    // Each taken name moves on to the next number: a.png, a-2.png, up to a-1000.png, then E_IO.
    for (int i = 1; i <= kMaxNameTries; ++i) {
        const std::string name = (i == 1 ? stem : stem + "-" + std::to_string(i)) + "." + ext;
        const std::filesystem::path target = root_ / name;
        // link() refuses an existing name atomically, where a check before a rename could race.
        if (::link(file.path().c_str(), target.c_str()) == 0) {
            ::unlink(file.path().c_str());
            file.mark_published();
            sync_directory(root_);
            return target;
        }
        if (errno != EEXIST) throw ToolFailure("E_IO", "cannot name " + target.string() + ": " + std::strerror(errno));
    }
    throw ToolFailure("E_IO", "no free file name for " + stem + " in " + root_.string());
}

std::filesystem::path Workdir::write(const std::string& stem, const std::string& ext, std::string_view bytes) const {
    PartialFile file(root_);
    file.write(bytes);
    file.finish();
    return publish(file, stem, ext);
}

std::string safe_file_stem(std::string_view id) {
    std::string out;
    for (const char c : id.substr(0, kMaxStem)) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values, which is
        // undefined.
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
        out.push_back(kept ? c : '_');
    }
    // ".env" becomes "_.env", and an empty id becomes "_".
    if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
    return out;
}

}  // namespace mcp
