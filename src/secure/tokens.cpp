#include "secure/tokens.h"

#include "core/app_error.h"
#include "core/json_strict.h"

#include <mutex>

namespace velmora::secure {
namespace {
struct Backend {
    std::once_flag chosen;
    bool use_secret_service = false;
    std::filesystem::path file;
    // The pair as last read or written by this process: every authenticated request needs
    // it, and asking the Secret Service costs a D-Bus round trip of milliseconds. Only this
    // process writes the pair of its data directory, so the copy cannot go stale.
    std::mutex lock;
    std::optional<std::optional<Tokens>> known;
};
Backend backend;

std::mutex watcher_lock;
TokensWatcher watcher;

void tell_watcher(const std::optional<Tokens>& tokens) {
    TokensWatcher told;
    {
        std::lock_guard hold(watcher_lock);
        told = watcher;
    }
    if (told) told(tokens);
}

bool use_secret_service() {
    std::call_once(backend.chosen, [] { backend.use_secret_service = secret_service::available(); });
    return backend.use_secret_service;
}

// The stored pair, read from the store when this process has no copy; under backend.lock.
std::optional<Tokens> read_locked() {
    if (backend.known) return *backend.known;
    try {
        auto secret = use_secret_service() ? secret_service::read() : file_store::read(backend.file);
        backend.known = secret ? tokens_from_json(*secret) : std::nullopt;
        return *backend.known;
    } catch (const std::exception&) {
        return std::nullopt;  // not remembered: the next call asks the store again
    }
}

// Stores the pair; under backend.lock.
void write_locked(const Tokens& tokens) {
    backend.known.reset();  // a failed write leaves the stored pair unknown
    const std::string secret = tokens_to_json(tokens);
    if (use_secret_service()) secret_service::write(secret);
    else file_store::write(backend.file, secret);
    backend.known = tokens;
}
}  // namespace

bool belongs_to(const Tokens& tokens, std::string_view service) {
    return tokens.service.empty() || service_address(tokens.service) == service_address(service);
}

std::string tokens_to_json(const Tokens& t) {
    OJson j;
    j["access"] = t.access;
    j["refresh"] = t.refresh;
    if (!t.service.empty()) j["service"] = t.service;
    if (!t.account.id.empty()) j["account_id"] = t.account.id;
    if (!t.account.email.empty()) j["account_email"] = t.account.email;
    return j.dump();
}

std::optional<Tokens> tokens_from_json(const std::string& text) {
    auto j = parse_json_strict(text);
    if (!j || !j->is_object()) return std::nullopt;
    auto access = j->find("access");
    auto refresh = j->find("refresh");
    if (access == j->end() || refresh == j->end() || !access->is_string() || !refresh->is_string()) return std::nullopt;
    Tokens tokens;
    tokens.access = access->get<std::string>();
    tokens.refresh = refresh->get<std::string>();
    // The members added later: absent in a pair an older version stored, text when present.
    for (auto [key, field] : {std::pair{"service", &tokens.service}, std::pair{"account_id", &tokens.account.id},
                              std::pair{"account_email", &tokens.account.email}}) {
        auto it = j->find(key);
        if (it == j->end()) continue;
        if (!it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    return tokens;
}

void configure(const std::filesystem::path& data_dir) {
    std::lock_guard hold(backend.lock);
    backend.file = data_dir / "cloud_tokens.json";
    backend.known.reset();
}

void open_store() { load_tokens(); }

std::optional<Tokens> load_tokens() {
    std::lock_guard hold(backend.lock);
    return read_locked();
}

std::optional<Tokens> load_tokens_at(std::string_view service) {
    std::lock_guard hold(backend.lock);
    std::optional<Tokens> adopted = read_locked();
    if (!adopted || !adopted->service.empty() || service.empty()) return adopted;
    adopted->service = std::string(service);
    // The watcher is not told: the tokens it was handed are the same. A server handed them anew
    // in the middle of its renewal would take them for the renewal's answer.
    try {
        write_locked(*adopted);
    } catch (const std::exception&) {
        // Forgetting the adoption would let a later read give the pair to another address.
        backend.known = adopted;
    }
    return adopted;
}

void save_tokens(const Tokens& tokens) {
    {
        std::lock_guard hold(backend.lock);
        write_locked(tokens);
    }
    tell_watcher(tokens);
}

void clear_tokens() {
    {
        std::lock_guard hold(backend.lock);
        backend.known.reset();
        try {
            if (use_secret_service()) secret_service::erase();
            else file_store::erase(backend.file);
            backend.known = std::optional<Tokens>();
        } catch (const std::exception&) { return; }
    }
    tell_watcher(std::nullopt);
}

void watch(TokensWatcher next) {
    std::lock_guard hold(watcher_lock);
    watcher = std::move(next);
}
}  // namespace velmora::secure
