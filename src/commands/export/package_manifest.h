#pragma once
#include "commands/export/manifest_input.h"
#include "commands/export/package_records.h"
#include "db/pool.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::export_ {

// What an export writes of a project's rows: "data.json" (format 1, exported now; keys in
// table order, every key present) in a file of its own, and the thumbnails its takes name.
struct ProjectManifest {
    std::filesystem::path file;
    std::vector<std::string> thumb_paths;
};

// Writes the project's manifest into `file` row by row as the rows are read, so that no
// project is ever held whole in memory; "E_NOT_FOUND" "project". The assets are written as an
// import takes them (travelling_assets.h).
ProjectManifest write_project_manifest(db::Pool& pool, const std::string& project_id,
                                       const std::filesystem::path& file);

// The members of "data.json" besides its records. The format number is returned as read,
// not judged.
struct ManifestHead {
    int64_t format = 0;
    int64_t exported_at = 0;
};

// Any rule of the format broken by "data.json": the document is bad data, whatever the rule.
struct BadManifest {};

// Reads "data.json" by the strict rules of the format, handing each record to `visit` as soon
// as it is complete (the project first only when the document has it first), so that no more
// than one record is held at a time. Each record may take the bytes that its fields' limits
// allow and the text between records a little, no more: a larger one is refused ("E_PARAM",
// naming it) before it is read whole. Throws BadManifest for a broken rule.
ManifestHead read_manifest(ManifestInput& input, const std::function<void(AnyRecord&)>& visit);

}  // namespace velmora::export_
