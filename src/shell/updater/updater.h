#pragma once
#include "shell/updater/fetch.h"
#include "shell/updater/release.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace velmora::updater {

struct Config {
    std::string endpoint;    // with the {{target}}, {{arch}}, {{current_version}} placeholders
    std::string public_key;  // base64 of the minisign public-key file; empty: this build takes no updates
    std::string current_version;
    std::string target = "linux";
    std::string arch = machine_arch();
    std::filesystem::path app_dir;  // the installed application directory (the executable's)
};

// Self-update: asks the update server, downloads the offered package, checks its minisign
// signature against the built-in key before anything is unpacked, and swaps the new
// application directory in. Safe to call from any thread.
class Updater {
public:
    explicit Updater(Config config);

    // The newer release on offer, or none (always none without a public key). Remembers it
    // for install().
    std::optional<Release> check();
    // Installs the release last offered (checking first when there is none). Throws
    // UpdateError; on failure the installed application is left as it was.
    void install(const Progress& progress);

private:
    Config config_;
    std::mutex lock_;          // guards offered_
    std::mutex install_lock_;  // one installation at a time
    std::optional<Release> offered_;
};
}  // namespace velmora::updater
