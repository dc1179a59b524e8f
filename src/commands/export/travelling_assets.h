#pragma once
#include "commands/export/package_records.h"

#include <string>

// What an export writes of a project's assets, so that every import takes them. An asset stored
// before its writes were held to the asset rules (models/asset_rules.h) may break them.
namespace velmora::export_ {

// Refuses ("E_PARAM") an asset whose extra an import would refuse, naming the asset by its name
// and the field: the director changes it with any asset write and exports again.
void refuse_untravelling(const PkAsset& asset, const std::string& project_id);

// Leaves out of a version's reference list the entries an import would refuse, said on the error
// stream: each names a file the package does not carry or no file at all, and a version once
// stored is never changed, so refusing would keep the project from ever being exported. A text
// that is no list keeps no entry.
void leave_out_untravelling(PkAssetVersion& version, const std::string& project_id);

}  // namespace velmora::export_
