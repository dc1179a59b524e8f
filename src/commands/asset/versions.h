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
// Inserts version `version` and points the asset's head at it.
void append_version(SQLite::Database& db, const std::string& asset_id, int64_t version, const VersionContent& content,
                    const std::optional<std::string>& note, int64_t now);
}  // namespace velmora::asset
