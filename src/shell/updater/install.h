#pragma once
#include <filesystem>
#include <string>

namespace velmora::updater {

// The file that marks a directory as an installed application (written by scripts/make-release):
// {"name":"velmora","version":...,"target":...,"arch":...}. A build tree has none, so it is
// never replaced by an update.
inline constexpr const char* kReleaseMarker = "velmora-release.json";

// A work directory beside the application directory (same file system, so the final swap is
// a rename), removed with its contents when the object goes away.
class Staging {
public:
    explicit Staging(const std::filesystem::path& app_dir);  // throws UpdateError
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    std::filesystem::path package() const { return dir_ / "package.tar.gz"; }
    std::filesystem::path unpacked() const { return dir_ / "app"; }

private:
    std::filesystem::path dir_;
};

// Refuses, with a text saying why, an application directory that is not an installed release
// or that this user may not replace. Never asks for other rights.
void check_installable(const std::filesystem::path& app_dir);

// Unpacks the (already verified) package into the staging directory and checks that it holds
// the application at `version`.
void unpack(const Staging& staging, const std::string& version);

// Puts the unpacked application in place of `app_dir` in one atomic exchange; the old one
// ends in the staging directory and goes with it.
void swap_in(const Staging& staging, const std::filesystem::path& app_dir);
}  // namespace velmora::updater
