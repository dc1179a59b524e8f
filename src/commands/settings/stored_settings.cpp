/*
 * Reads and writes the stored settings behind two fixed key lists, one for what is returned and
 * one for what may be written, and reports the media root. A key added to one list does not join
 * the other by itself.
 */
#include "commands/settings/settings_commands.h"
#include "core/app_error.h"
#include "secure/tokens.h"
#include "services/settings.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {
// What the page shows, in this order; "video_ref_limit" is written by the page but not shown.
constexpr std::array<const char*, 6> kShown = {"server_base_url", "resolution",  "concurrency",
                                               "model_video",     "model_image", "model_llm"};
constexpr std::array<const char*, 7> kWritable = {"server_base_url", "resolution", "concurrency",    "model_video",
                                                  "model_image",     "model_llm",  "video_ref_limit"};
}  // namespace

OJson settings_get(AppState& app) {
    OJson values = OJson::object();
    const auto stored = settings::get_many(*app.pool, kShown);
    // A key that has no stored value is left out of the reply, not sent as empty text.
    for (const char* key : kShown)
        if (auto it = stored.find(key); it != stored.end()) values[key] = it->second;
    // Login state is derived from the presence of stored tokens and sent as text, not as a JSON
    // boolean.
    values["logged_in"] = secure::load_tokens() ? "true" : "false";
    return values;
}

OJson settings_set(AppState& app, const std::string& key, const std::string& value) {
    if (std::none_of(kWritable.begin(), kWritable.end(), [&](const char* k) { return key == k; }))
        throw AppError::param("unknown setting key");
    settings::set(*app.pool, key, value);
    return nullptr;
}

OJson storage_root(AppState& app) { return app.media_store->root().string(); }

}  // namespace velmora
