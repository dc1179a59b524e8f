#pragma once
#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::asset {
// The versioned fields of one asset version.
struct VersionContent {
    std::string desc_prompt;
    std::optional<std::string> persona_prompt;
    std::string ref_images;  // JSON array text
    std::optional<std::string> variant;
};

void insert_version(SQLite::Database& db, const std::string& asset_id, int64_t version, const VersionContent& content,
                    const std::optional<std::string>& note, int64_t now);
// Inserts the asset's next version and points the asset's head at it; returns its number. The
// number is past every version the asset has, not only past its head: a restored backup moves
// the head back while the newer versions stay. Runs in the caller's write transaction.
int64_t append_version(SQLite::Database& db, const std::string& asset_id, const VersionContent& content,
                       const std::optional<std::string>& note, int64_t now);
}  // namespace velmora::asset
