/*
 * Drives an update from query to swap. check() stores the offer that install() later takes up, and
 * install() passes it through parsing, download, verification, unpacking and exchange, each step
 * relying on the one before.
 */
#include "shell/updater/updater.h"

#include "shell/updater/install.h"
#include "shell/updater/minisign.h"

namespace velmora::updater {

Updater::Updater(Config config) : config_(std::move(config)) {}

std::optional<Release> Updater::check() {
    // A build without a key could verify no package, so for it there is never an update.
    if (config_.public_key.empty()) return std::nullopt;
    const std::string url = fill_endpoint(config_.endpoint, config_.target, config_.arch, config_.current_version);
    const Answer answer = fetch_text(url);
    auto release =
        read_release(answer.status, answer.body, config_.target + "-" + config_.arch, config_.current_version);
    // Taken only after the request, so a slow server does not hold the lock. An empty result also
    // clears an earlier offer.
    std::lock_guard guard(lock_);
    offered_ = release;
    return release;
}

void Updater::install(const Progress& progress) {
    std::lock_guard installing(install_lock_);
    std::optional<Release> release;
    {
        std::lock_guard guard(lock_);
        release = offered_;
    }
    // lock_ must be free by now, because check() takes it and std::mutex is not recursive.
    if (!release) release = check();
    if (!release) throw UpdateError("there is no update to install");
    try {
        // Parsed first, so a bad key or signature costs no download.
        const auto key = minisign::parse_public_key(config_.public_key);
        const auto signature = minisign::parse_signature(release->signature);
        check_installable(config_.app_dir);
        Staging staging(config_.app_dir);
        download_to(release->url, staging.package(), progress);
        minisign::verify_file(key, signature, staging.package());
        unpack(staging, release->version);
        swap_in(staging, config_.app_dir);
    } catch (const minisign::Error& e) { throw UpdateError(e.what()); }
}
}  // namespace velmora::updater
