/*
 * Has the cloud service speak a text and keeps the decoded audio as an mp3 in the project's voices
 * folder. The folder is checked first, then the request goes out, and a file is written only once
 * the reply's audio has been decoded.
 */
#include "cloud/base64.h"
#include "commands/voice/voice.h"

namespace velmora {

OJson voice_tts(AppState& app, const std::string& project_id, const std::string& text, const std::string& voice_type,
                std::optional<double> speed_ratio, const std::optional<std::string>& emotion) {
    const std::string subdir = project_id + "/voices";
    // A project id that would leave the media directory is refused before anything is charged.
    app.media_store->resolve(subdir);
    const Json reply = voice::client(app).authed("POST", "/v1/ai/tts",
                                                 Json{{"emotion", emotion.value_or("")},
                                                      {"speed_ratio", speed_ratio.value_or(1.0)},
                                                      {"text", text},
                                                      {"voice_type", voice_type}});
    // A reply that is not an object, or has no audio_base64, becomes null here and fails the
    // string test below as E_SERVER; value() on a non-object would throw a JSON type error
    // instead.
    const Json audio = reply.is_object() ? reply.value("audio_base64", Json()) : Json();
    if (!audio.is_string()) throw AppError("E_SERVER", "no audio");
    const auto bytes = cloud::base64_decode(audio.get_ref<const std::string&>());
    if (!bytes) throw AppError("E_SERVER", "bad audio");
    const StoredFile stored = app.media_store->save_bytes(subdir, "mp3", *bytes);
    OJson result;
    // Both figures are passed on as the service sent them, and are null when it left them out.
    result["chars"] = reply.value("chars", Json());
    result["credits"] = reply.value("credits", Json());
    result["path"] = stored.path;
    return result;
}

}  // namespace velmora
