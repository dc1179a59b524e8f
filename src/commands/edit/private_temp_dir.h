#pragma once
#include <filesystem>
#include <string>

namespace edit {
// A directory of its own under the system's temporary directory, readable only by this
// user (mkdtemp), removed with everything in it when the object goes away.
class PrivateTempDir {
public:
    // Makes "<tmp>/<prefix>XXXXXX"; "E_IO" when it cannot be made.
    explicit PrivateTempDir(const std::string& prefix);
    ~PrivateTempDir();
    PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    PrivateTempDir& operator=(PrivateTempDir&& other) noexcept {
        std::swap(path_, other.path_);  // the other's destructor removes what was ours
        return *this;
    }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
}  // namespace edit
