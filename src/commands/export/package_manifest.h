#pragma once
#include "commands/export/package_records.h"
#include "db/pool.h"
#include <optional>
#include <string>
#include <string_view>

namespace export_ {

// "data.json" larger than this is refused by the import, and never written by the export.
inline constexpr size_t kMaxManifestBytes = 64u << 20;

// The project's rows as a package (format 1, exported now); "E_NOT_FOUND" "project".
Package read_project_package(db::Pool& pool, const std::string& project_id);

// The compact JSON text of "data.json": keys in table order, every key present.
std::string manifest_text(const Package& package);

// The package that "data.json" holds, read by the strict rules of the format; none for
// anything else. The format number is returned as read, not judged.
std::optional<Package> parse_manifest(std::string_view text);

}  // namespace export_
