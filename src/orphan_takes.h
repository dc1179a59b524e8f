#pragma once
#include "db/pool.h"

#include <filesystem>

namespace velmora::startup {

// A process killed between storing a take's video and inserting its row leaves a file that
// nothing names. Removes the video files of this program's own naming ("<id>.<ext>") in
// the shots' "takes" directories under media_root that no take and no timeline clip names.
// Runs at start-up, before the queue resumes and can store new ones.
void remove_orphan_take_files(db::Pool& pool, const std::filesystem::path& media_root);

}  // namespace velmora::startup
