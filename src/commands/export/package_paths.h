#pragma once
#include "commands/export/package_records.h"

#include <string>
#include <vector>

namespace velmora::export_ {

// One file path a package's record stores, with the names a refusal gives it.
struct RecordPath {
    std::string record;  // "take <id>", "project <id>"
    std::string field;   // "file_path", "thumb_path", "media_root"
    std::string path;
};

// Every path the record stores in a column of its own: a take's file and thumbnail and the
// project's own media directory. The paths in an asset's JSON texts are the asset rules'
// (models/asset_rules.h).
std::vector<RecordPath> stored_paths(const AnyRecord& record);

}  // namespace velmora::export_
