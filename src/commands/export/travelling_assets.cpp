/*
 * Applies the import's rules to assets before they are packaged. A bad asset stops the export with
 * an error, while bad reference images are taken out of the version's list and reported.
 */
#include "commands/export/travelling_assets.h"

#include "commands/export/import_rules.h"
#include "core/app_error.h"
#include "models/asset_rules.h"
#include "models/ref_images_rule.h"

#include <iostream>

namespace velmora::export_ {

void refuse_untravelling(const PkAsset& asset, const std::string& project_id) {
    try {
        // Running the import's own check keeps both sides agreed; only its AppError is reworded
        // for the exporting user.
        refuse_bad_asset(asset, project_id);
    } catch (const AppError& e) {
        throw AppError::param("\"" + asset.name + "\" cannot be packaged as stored (" + e.detail() +
                              "): change it and export again");
    }
}

void leave_out_untravelling(PkAssetVersion& version, const std::string& project_id) {
    // With exceptions turned off, unreadable text gives a discarded value, which is no array and
    // so ends as an empty list.
    const Json list = Json::parse(version.ref_images, nullptr, false);
    Json kept = Json::array();
    if (list.is_array())
        for (const Json& entry : list)
            if (ref_images_rule::has_text_path(entry) &&
                !asset_rules::path_fault(entry["path"].get_ref<const std::string&>(), project_id))
                kept.push_back(entry);
    // When nothing was dropped the stored text stays byte for byte as it was. Of three entries
    // with one at fault, two are kept and the text is rewritten.
    if (list.is_array() && kept.size() == list.size()) return;
    std::cerr << "velmora: asset " << version.asset_id << " version " << version.version << " travels with "
              << kept.size() << " of its reference images: the package cannot carry the others\n";
    version.ref_images = compact(kept);
}

}  // namespace velmora::export_
