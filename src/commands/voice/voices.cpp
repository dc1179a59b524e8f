#include "commands/voice/voice.h"
#include "core/path_guard.h"
#include "core/text.h"

#include <filesystem>

namespace velmora {

namespace {
// The sample's format as the service is told it: its extension in lower case, "wav" without one.
std::string audio_format(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext.empty() || !text::is_valid_utf8(ext)) return "wav";
    return text::to_lower_ascii(ext.substr(1));
}
}  // namespace

OJson voice_list(AppState& app) { return voice::client(app).authed("GET", "/v1/ai/voices"); }

OJson voice_clone_status(AppState& app, const std::string& speaker_id) {
    return voice::client(app).authed("GET", "/v1/ai/voice/clone/status?speaker_id=" + cloud::url_component(speaker_id));
}

OJson voice_clone(AppState& app, const std::string& name, const std::string& file_path) {
    const std::filesystem::path file = path_guard::check_source(file_path);
    // The sample streams from disk; a file that cannot be read fails here, before any request.
    const cloud::Body body =
        cloud::Body::with_file_base64(Json{{"audio_format", audio_format(file)}, {"name", name}}, "audio_base64", file);
    return voice::client(app).authed("POST", "/v1/ai/voice/clone", body);
}

}  // namespace velmora
