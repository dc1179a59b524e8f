#include "secure/tokens.h"
#include "core/app_error.h"
#include "core/json_strict.h"
#include <mutex>

namespace secure {
namespace {
struct Backend {
    std::once_flag chosen;
    bool use_secret_service = false;
    std::filesystem::path file;
};
Backend backend;

bool use_secret_service() {
    std::call_once(backend.chosen, [] { backend.use_secret_service = secret_service::available(); });
    return backend.use_secret_service;
}
}  // namespace

std::string tokens_to_json(const Tokens& t) {
    OJson j;
    j["access"] = t.access;
    j["refresh"] = t.refresh;
    return j.dump();
}

std::optional<Tokens> tokens_from_json(const std::string& text) {
    auto j = parse_json_strict(text);
    if (!j || !j->is_object()) return std::nullopt;
    auto access = j->find("access");
    auto refresh = j->find("refresh");
    if (access == j->end() || refresh == j->end() || !access->is_string() || !refresh->is_string()) return std::nullopt;
    return Tokens{access->get<std::string>(), refresh->get<std::string>()};
}

void configure(const std::filesystem::path& data_dir) { backend.file = data_dir / "cloud_tokens.json"; }

std::optional<Tokens> load_tokens() {
    try {
        auto secret = use_secret_service() ? secret_service::read() : file_store::read(backend.file);
        return secret ? tokens_from_json(*secret) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void save_tokens(const Tokens& tokens) {
    const std::string secret = tokens_to_json(tokens);
    if (use_secret_service()) secret_service::write(secret);
    else file_store::write(backend.file, secret);
}

void clear_tokens() {
    try {
        if (use_secret_service()) secret_service::erase();
        else file_store::erase(backend.file);
    } catch (const std::exception&) {
    }
}
}  // namespace secure
