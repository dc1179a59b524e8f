#pragma once
#include "models/inputs.h"
#include "models/records.h"

#include <SQLiteCpp/Database.h>

namespace velmora::asset {
// Refuses an update ("E_TEXT_CHANGED") when a text it replaces was stored elsewhere since its
// typing began and is not already the text sent: the name, the English name, the texts of the
// head version and each member of `extra` that `based_on` names and the patch writes. Runs inside
// the update's write transaction, with `head` read there.
void refuse_moved_texts(SQLite::Database& db, const Asset& head, const AssetUpdate& patch, const AssetUpdate& based_on);
}  // namespace velmora::asset
