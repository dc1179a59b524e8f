#pragma once
#include "commands/export/package_records.h"

#include <string>
#include <vector>

namespace velmora::export_ {

// One file path a package's record stores, with the names a refusal gives it.
struct RecordPath {
    std::string record;  // "take <id>", "asset <id>", "asset <id> version <n>", "project <id>"
    std::string field;   // "file_path", "extra avatar", "ref_images entry 0 path", "media_root"
    std::string path;
};

// Every path the record stores: a take's file and thumbnail, the paths of an asset version's
// reference list, the file members of an asset's extra object (a text that is empty names
// none) and the project's own media directory. Texts that do not parse hold none.
std::vector<RecordPath> stored_paths(const AnyRecord& record);

}  // namespace velmora::export_
