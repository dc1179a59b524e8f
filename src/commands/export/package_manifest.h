#pragma once
#include "commands/export/package_records.h"
#include "db/pool.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::export_ {

// "data.json" larger than this is refused by the import, and never written by the export.
inline constexpr size_t kMaxManifestBytes = 64u << 20;

// What an export writes of a project's rows: the compact JSON text of "data.json" (format 1,
// exported now; keys in table order, every key present) and the thumbnails its takes name.
struct ProjectManifest {
    std::string text;
    std::vector<std::string> thumb_paths;
};

// The project's manifest, written row by row as the rows are read, so a project beyond the
// limit is refused ("E_IO") as soon as its text reaches it, never held whole in memory;
// "E_NOT_FOUND" "project".
ProjectManifest write_project_manifest(db::Pool& pool, const std::string& project_id);

// The package that "data.json" holds, read by the strict rules of the format; none for
// anything else. The format number is returned as read, not judged.
std::optional<Package> parse_manifest(std::string_view text);

}  // namespace velmora::export_
