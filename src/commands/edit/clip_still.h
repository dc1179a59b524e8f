#pragma once
#include "commands/edit/timeline.h"
#include "core/json.h"
#include "media/media_store.h"

#include <vector>

namespace velmora::edit {
// The stills already made of the picture clips' stored files, by file path, so that the
// editor draws them as soon as the timeline arrives without asking for each one.
OJson kept_clip_stills(const MediaStore& store, const std::vector<EditClip>& clips);
}  // namespace velmora::edit
