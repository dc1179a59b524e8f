/*
 * Asks the cloud service, as the signed-in account, for its past usage or for the estimated cost
 * of a planned generation. Values the caller leaves out are filled from the settings or with
 * neutral defaults, and the service's reply is returned as it is.
 */
#include "commands/auth/auth.h"
#include "services/settings.h"

namespace velmora {

namespace {
// The model an estimate names: the setting of its kind; speech has none.
std::string estimate_model(AppState& app, const std::string& kind) {
    // A kind other than "tts", "image" or "llm" takes the video model's setting.
    if (kind == "tts") return "";
    const char* key = kind == "image" ? "model_image" : kind == "llm" ? "model_llm" : "model_video";
    return settings::get_or(*app.pool, key, "");
}
}  // namespace

OJson ai_usage_summary(AppState& app, std::optional<int64_t> days) {
    // Unset days give "?days=30"; a value of 7 gives "?days=7".
    return auth::client(app).authed("GET", "/v1/ai/usage/summary?days=" + std::to_string(days.value_or(30)));
}

OJson ai_estimate(AppState& app, const std::string& kind, std::optional<int64_t> duration_s,
                  const std::optional<std::string>& resolution, std::optional<int64_t> n, std::optional<int64_t> chars,
                  const std::optional<std::string>& quality) {
    // A resolution that is given wins even if empty; the setting is read only when none is given.
    const std::string chosen_resolution = resolution ? *resolution : settings::get_or(*app.pool, "resolution", "720p");
    const std::string model = estimate_model(app, kind);
    const CloudClient client = auth::client(app);
    // Every field is sent for every kind, with 0 or an empty text for what was left out.
    return client.authed("POST", "/v1/ai/estimate",
                         Json{{"chars", chars.value_or(0)},
                              {"duration_s", duration_s.value_or(0)},
                              {"kind", kind},
                              {"model", model},
                              {"n", n.value_or(0)},
                              {"quality", quality.value_or("")},
                              {"resolution", chosen_resolution}});
}

}  // namespace velmora
