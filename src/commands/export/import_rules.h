#pragma once
#include "commands/export/package_records.h"
#include "media/media_store.h"

// What an import settles about each of the package's own records before it is written.
namespace velmora::export_ {

// Every path a record stores (package_paths.h) is an http(s) URL or a path inside the media
// directory, as the readers take them; any other ("/abs", "a/../b", "http/../b", one holding a
// NUL) refuses the package ("E_PARAM"). Whose files they name is the guard's to judge.
void refuse_bad_paths(const AnyRecord& record, const MediaStore& store);

// A text longer than the commands accept for its column refuses the package ("E_PARAM"), so
// an import stores nothing that a command would have refused.
void refuse_long_texts(const AnyRecord& record);

// An asset version whose reference list holds an entry without a text path (or is no list)
// refuses the package ("E_PARAM"), as asset_create refuses it.
void refuse_bad_ref_lists(const AnyRecord& record);

// A task still queued, submitted or polling is stored "canceled": an import never makes the
// queue spend credits on this account. The user may retry it.
void cancel_active_tasks(AnyRecord& record);

}  // namespace velmora::export_
