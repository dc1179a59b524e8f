/*
 * Sets up the data directories, loads the saved records into memory and gives handlers the checks
 * and changes they make on them. Refusals leave as exceptions, so code after a check can rely on
 * it. Changes stay in memory until commit() writes the state; reset() does that itself, while
 * charge() leaves it to the caller.
 */
#include "cloud.h"

#include "api_error.h"
#include "clock.h"
#include "sessions.h"
#include "state_file.h"

#include <algorithm>
#include <cctype>

namespace devcloud {
namespace fs = std::filesystem;

// dev_ is built from opts_, not from the moved-from parameter; this works because opts_ is
// declared before dev_ in the class.
Cloud::Cloud(Options opts) : opts_(std::move(opts)), dev_(default_dev_settings(opts_.test_controls)) {
    paths_.root = opts_.data_dir;
    paths_.state_file = paths_.root / "state.json";
    paths_.uploads = paths_.root / "uploads";
    paths_.voices = paths_.root / "voices";
    paths_.media = paths_.root / "media";
    paths_.tmp = paths_.root / "tmp";
    for (const auto& dir : {paths_.root, paths_.uploads, paths_.voices, paths_.media, paths_.tmp})
        fs::create_directories(dir);
    state_ = load_state(paths_.state_file);
}

std::string Cloud::origin() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

void Cloud::commit() { save_state(paths_.state_file, state_); }

void Cloud::reset() {
    state_ = State{};
    dev_ = default_dev_settings(opts_.test_controls);
    for (const auto& dir : {paths_.uploads, paths_.voices}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    commit();
}

User& Cloud::authenticate(const std::optional<std::string>& bearer) {
    User* u = bearer ? user_for_access_token(state_, *bearer) : nullptr;
    if (!u) throw token_refused();
    return *u;
}

User* Cloud::user_by_email(const std::string& email) {
    const std::string key = normalise_email(email);
    for (auto& [id, u] : state_.users)
        if (normalise_email(u.email) == key) return &u;
    return nullptr;
}

void Cloud::require_provider() const {
    if (dev_.provider_unconfigured)
        throw ApiError(503, "E_PROVIDER_UNCONFIGURED", "generation provider is not configured");
}

void Cloud::require_balance(const User& u, int64_t price) const {
    // A balance equal to the price passes: 50 credits cover a price of 50.
    if (u.credits < price) throw insufficient_credits();
}

// Does not check the balance, so require_balance has to come first under the same lock. Charging
// 30 to a user with 100 leaves 70 and a ledger item of 30.
void Cloud::charge(User& u, const std::string& kind, int64_t credits, const std::string& ref) {
    u.credits -= credits;
    state_.ledger.push_back({u.id, kind, ref, credits, now_ms()});
}

std::string normalise_email(const std::string& email) {
    auto b = email.find_first_not_of(" \t\r\n");
    auto e = email.find_last_not_of(" \t\r\n");
    // All-blank input has no first character to keep and yields an empty string.
    std::string out = b == std::string::npos ? "" : email.substr(b, e - b + 1);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace devcloud
