#pragma once
#include "db/pool.h"

#include <filesystem>

namespace velmora::startup {

// The folder below the data directory where take files that no row names are set aside.
inline constexpr const char* kUnlinkedTakes = "unlinked-takes";

// A take's video is the only copy of a paid generation, and the database may not name it for
// reasons other than a fault of this program: a process killed between storing the file and
// inserting its row, but also an older database restored from a backup, or a lost one. So no
// take file is ever removed here. The video files of this program's own naming ("<id>.<ext>")
// in the shots' "takes" directories under "<data>/media" that no row names (a take's file or
// thumbnail, a timeline clip, an entry of any asset version's reference list, an asset's
// avatar or voice sample: a take used as a reference outlives its shot) are moved, keeping
// their path below the media directory, into "<data>/unlinked-takes/<UTC date>/", which the
// program never removes; a file set aside there that a row names again (the newer database
// was restored) is moved back first. Runs at start-up, before the queue resumes and can store
// new ones.
void set_aside_unlinked_take_files(db::Pool& pool, const std::filesystem::path& data_dir);

}  // namespace velmora::startup
