#pragma once
#include "core/sign_in_identity.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::secure {
// The account a pair signs in, as far as it is known; whether two are one is decided by
// `same_account` and `same_sign_in` of core/sign_in_identity.h alone.
using Account = CloudAccount;

struct Tokens {
    std::string access;
    std::string refresh;
    // The service that issued the pair (its base URL, trailing "/" removed; "" when not known),
    // which alone may be sent either token, and the account it signs in. A renewal keeps both.
    std::string service;
    Account account;
    // The sign-in the pair stands for, its service as `service_address` writes it.
    SignInIdentity sign_in() const { return {service_address(service), account}; }
};
// Whether `service` (a base URL) may be sent the pair's tokens: the pair's own service, as
// `service_address` tells services apart, or any when that is not known (a pair read without an
// address before `load_tokens_at` took it as one service's).
bool belongs_to(const Tokens& tokens, std::string_view service);

// Compact {"access":…,"refresh":…} (with "service", "account_id" and "account_email" when known)
// and its strict reader (access and refresh strings, the others strings when present, no
// repeated member, nothing after the object); anything else reads as none.
std::string tokens_to_json(const Tokens& t);
std::optional<Tokens> tokens_from_json(const std::string& text);

// Where the pair lives: the Secret Service when one answers on the session bus,
// else an owner-only file in the data directory. Chosen once per process.
void configure(const std::filesystem::path& data_dir);

// Chooses the store and reads the pair now, which a process that serves does before it takes
// connections: the Secret Service's client library starts threads of its own when first used
// (and keeps them), and ends the process when the system refuses one; at the thread limit that
// would lose every request in flight. Later reads are answered from the copy read here.
void open_store();

std::optional<Tokens> load_tokens();
// The stored pair as read where the address set is `service` (a base URL): a pair stored without
// its service (by an earlier build) is taken as that service's and saved so at once, which keeps
// it from ever going to another address. Nothing is adopted for an empty `service`. When the
// store refuses the write, this process still keeps the pair as `service`'s. The watcher is not
// told: the tokens are the same.
std::optional<Tokens> load_tokens_at(std::string_view service);
void save_tokens(const Tokens& tokens);  // throws AppError "E_KEYRING"
void clear_tokens();

// Told after each change of the stored pair (saved, or cleared: none), on the changing thread,
// outside the store's lock; it must not wait. One watcher per process, the running MCP server's
// hand-over: a later one replaces it.
using TokensWatcher = std::function<void(const std::optional<Tokens>&)>;
void watch(TokensWatcher watcher);

// The two stores, usable on their own.
namespace secret_service {
bool available();
std::optional<std::string> read();
void write(const std::string& secret);
void erase();
}  // namespace secret_service
namespace file_store {
std::optional<std::string> read(const std::filesystem::path& file);
void write(const std::filesystem::path& file, const std::string& secret);
void erase(const std::filesystem::path& file);
}  // namespace file_store
}  // namespace velmora::secure
