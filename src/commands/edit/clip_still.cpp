#include "commands/edit/edit_commands.h"
#include "media/video_still.h"

namespace velmora {

OJson edit_clip_still(AppState& app, const std::string& path) {
    // A clip whose file never reached the media directory has no still to make here.
    if (path.starts_with("http://") || path.starts_with("https://")) return nullptr;
    const auto still = media::video_still(*app.media_store, path);
    return still ? OJson(*still) : OJson(nullptr);
}

}  // namespace velmora
