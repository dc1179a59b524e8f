#pragma once
#include <filesystem>
#include <string>
#include <utility>

namespace velmora {
// A directory of its own under the system's temporary directory, readable only by this
// user (mkdtemp), removed with everything in it when the object goes away. While it exists
// this process holds a lock on it, so that a later start can tell the directories that a
// killed process left behind from those still in use.
class PrivateTempDir {
public:
    // Makes "<tmp>/<prefix>XXXXXX" for one of the prefixes below; "E_IO" when it cannot be made.
    explicit PrivateTempDir(const std::string& prefix);
    ~PrivateTempDir();
    PrivateTempDir(PrivateTempDir&& other) noexcept
        : path_(std::exchange(other.path_, {})), lock_(std::exchange(other.lock_, -1)) {}
    PrivateTempDir& operator=(PrivateTempDir&& other) noexcept {
        std::swap(path_, other.path_);  // the other's destructor removes what was ours
        std::swap(lock_, other.lock_);
        return *this;
    }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int lock_ = -1;
};

// The prefixes of the directories this program makes there.
inline constexpr const char* kSubtitleDirPrefix = "vm_sub_";
inline constexpr const char* kAsrDirPrefix = "vm_asr_";
inline constexpr const char* kUploadDirPrefix = "vm_up_";
inline constexpr const char* kRenderDirPrefix = "vm_render_";
inline constexpr const char* kPackageDirPrefix = "vm_pkg_";

// Removes the directories of ours under the system's temporary directory that no process
// holds any more and that were last changed over a minute ago (one just made is not locked yet).
void remove_stale_temp_dirs();
}  // namespace velmora
