#pragma once
#include "commands/export/package_records.h"
#include "media/media_store.h"

// What an import settles about each of the package's own records before it is written.
namespace velmora::export_ {

// Every path a record stores in a column (package_paths.h) is an http(s) URL or a path inside the media
// directory, as the readers take them; any other ("/abs", "a/../b", "http/../b", one holding a
// NUL) refuses the package ("E_PARAM"). Whose files they name is the guard's to judge.
void refuse_bad_paths(const AnyRecord& record, const MediaStore& store);

// A text longer than the commands accept for its column refuses the package ("E_PARAM"), so
// an import stores nothing that a command would have refused.
void refuse_long_texts(const AnyRecord& record);

// An asset, or a version of one, that breaks the rules every asset write is held to
// (models/asset_rules.h) in the project `project_id` refuses the package ("E_PARAM", naming the
// record and its field), as the commands that write assets refuse it.
void refuse_bad_asset(const PkAsset& asset, const std::string& project_id);
void refuse_bad_asset(const PkAssetVersion& version, const std::string& project_id);

// A task still queued, submitted or polling is stored "canceled": an import never makes the
// queue spend credits on this account. The user may retry it.
void cancel_active_tasks(AnyRecord& record);

}  // namespace velmora::export_
