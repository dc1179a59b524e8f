/*
 * Reads and writes the app_setting key/value table, with built-in defaults behind the reads. A
 * default is used only when no row exists, so a stored empty text wins over it. Database
 * exceptions leave get, get_many and set as AppError, while get_or swallows them. The fallback
 * given to get_or therefore counts only when the read fails or the key has neither a row nor a
 * built-in default.
 */
#include "services/settings.h"

#include "core/app_error.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cstdint>

namespace velmora::settings {

const char* builtin_server_base_url() { return VELMORA_CLOUD_URL; }

namespace {
std::optional<std::string> builtin_default(std::string_view key) {
    if (key == "server_base_url") return builtin_server_base_url();
    if (key == "resolution") return "720p";
    if (key == "concurrency") return "1";
    return std::nullopt;
}
}  // namespace

std::optional<std::string> get(db::Pool& pool, const std::string& key) {
    try {
        auto conn = pool.acquire();
        auto st = conn.prepared("SELECT value FROM app_setting WHERE key = ?");
        st->bind(1, key);
        if (st->executeStep()) return st->getColumn(0).getString();
    } catch (const std::exception& e) { throw AppError::from(e); }
    return builtin_default(key);
}

std::map<std::string, std::string> get_many(db::Pool& pool, std::span<const char* const> keys) {
    std::map<std::string, std::string> values;
    try {
        std::string sql = "SELECT key, value FROM app_setting WHERE key IN (";
        // Only placeholders enter the text, the keys themselves are bound: three keys give "IN
        // (?,?,?)". With no keys SQLite accepts the empty "IN ()" and matches nothing.
        for (size_t i = 0; i < keys.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        auto conn = pool.acquire();
        auto st = conn.prepared(sql);  // one text per number of keys, and callers ask for fixed lists
        for (size_t i = 0; i < keys.size(); ++i) st->bind(static_cast<int>(i + 1), keys[i]);
        while (st->executeStep()) values[st->getColumn(0).getString()] = st->getColumn(1).getString();
    } catch (const std::exception& e) { throw AppError::from(e); }
    // Runs after the query so that a default fills only the keys that had no row.
    for (const char* key : keys)
        if (auto fallback = builtin_default(key); fallback && !values.count(key)) values[key] = *fallback;
    return values;
}

void set(db::Pool& pool, const std::string& key, const std::string& value) {
    try {
        auto conn = pool.acquire();
        // ON CONFLICT(key) needs a unique index or primary key on that column; without one SQLite
        // rejects the statement.
        auto st = conn.prepared(
            "INSERT INTO app_setting(key, value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        st->bind(1, key);
        st->bind(2, value);
        st->exec();
    } catch (const std::exception& e) { throw AppError::from(e); }
}

std::string get_or(db::Pool& pool, const std::string& key, const std::string& fallback) {
    try {
        return get(pool, key).value_or(fallback);
    } catch (const std::exception&) { return fallback; }
}

unsigned parse_concurrency(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 1;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 1;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently. A number too
        // big for 64 bits thus gives 1, while "1000" fits and is clamped to 64, and "0" is raised
        // to 1.
        if (value > (UINT64_MAX - d) / 10) return 1;
        value = value * 10 + d;
    }
    return static_cast<unsigned>(std::clamp<uint64_t>(value, 1, 64));
}
}  // namespace velmora::settings
