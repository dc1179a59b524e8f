#pragma once
// The service's shared state: records, behaviour switches, data directory. One mutex guards all
// of it; handlers hold it for short sections and never while making media.
#include "dev_settings.h"
#include "options.h"
#include "records.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace devcloud {

struct Paths {
    std::filesystem::path root, state_file, uploads, voices, media, tmp;
};

class Cloud {
public:
    explicit Cloud(Options opts);

    const Options& options() const { return opts_; }
    const Paths& paths() const { return paths_; }

    void set_port(int port) { port_ = port; }
    // "http://127.0.0.1:<port>", the origin every absolute URL of the service is built on.
    std::string origin() const;

    std::unique_lock<std::mutex> lock() { return std::unique_lock(mu_); }

    // The members below need the lock.
    State& state() { return state_; }
    DevSettings& dev() { return dev_; }
    // Writes the state file; call after every change of a record.
    void commit();
    // Back to an empty service: records, switches and stored uploads/samples (generated media stay).
    void reset();

    // The signed-in user of a bearer token; throws the 401 "E_AUTH" refusal otherwise.
    User& authenticate(const std::optional<std::string>& bearer);
    User* user_by_email(const std::string& email);
    void require_provider() const;
    void require_balance(const User& u, int64_t price) const;
    // Debits the user and writes the usage item.
    void charge(User& u, const std::string& kind, int64_t credits, const std::string& ref);

private:
    Options opts_;
    Paths paths_;
    std::atomic<int> port_{0};
    std::mutex mu_;
    State state_;
    DevSettings dev_;
};

// Lower-cased and trimmed: e-mail addresses are matched without regard to case.
std::string normalise_email(const std::string& email);

}  // namespace devcloud
