#include "commands/edit/clip_still.h"

#include "commands/edit/edit_commands.h"
#include "core/app_error.h"
#include "media/video_still.h"

#include <unordered_set>

namespace velmora {
namespace {
// A clip whose file never reached the media directory has no still to make here.
bool remote(const std::string& path) { return path.starts_with("http://") || path.starts_with("https://"); }
}  // namespace

OJson edit_clip_still(AppState& app, const std::string& path) {
    if (remote(path)) return nullptr;
    const auto still = media::video_still(*app.media_store, path);
    return still ? OJson(*still) : OJson(nullptr);
}

namespace edit {
OJson kept_clip_stills(const MediaStore& store, const std::vector<EditClip>& clips) {
    OJson stills = OJson::object();
    std::unordered_set<std::string> looked_up;
    for (const auto& c : clips) {
        if (c.kind != ClipKind::Av || c.file_path.empty() || remote(c.file_path) ||
            !looked_up.insert(c.file_path).second)
            continue;
        try {
            if (auto still = media::kept_still(store, c.file_path)) stills[c.file_path] = std::move(*still);
        } catch (const AppError&) {
            // A path outside the media directory has no still; its clip keeps its plain tint.
        }
    }
    return stills;
}
}  // namespace edit
}  // namespace velmora
