// Voice catalogue and voice cloning.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "crypto.h"
#include "json_fields.h"
#include "pricing.h"
#include "routes.h"
#include "voice_catalog.h"

#include <fstream>

namespace devcloud {

using nlohmann::json;

void add_voice_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;

    r.get(s.api("/v1/ai/voices"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        cloud.require_provider();
        json cloned = json::array();
        // The reference must be mutable, because listing also moves the caller's clones forward.
        // Other users' clones are skipped before that and do not advance.
        for (auto& [id, v] : cloud.state().voices) {
            if (v.user_id != u.id) continue;
            advance_clone(v, cloud.dev().voice_reads_to_active);
            cloned.push_back(clone_view(v));
        }
        // Needed although this is a GET: the loop may have changed the clones.
        cloud.commit();
        call.reply(200, {{"presets", preset_voices()}, {"cloned", cloned}});
    });

    r.post(s.api("/v1/ai/voice/clone"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        User& u = cloud.authenticate(call.bearer());
        cloud.require_provider();
        const json& b = call.object();
        // Trimmed before the emptiness test, so a name made only of spaces is refused.
        const std::string name = fields::trim(fields::text(b, "name"));
        const std::string format = fields::text_or(b, "audio_format", "wav");
        if (name.empty()) throw param_error("name is empty");
        auto sample = crypto::base64_decode(fields::text(b, "audio_base64"));
        if (!sample) throw param_error("audio_base64 is not valid base64");
        // An empty string can be valid base64, so decoding successfully does not prove there is a
        // sample.
        if (sample->empty()) throw param_error("audio sample is empty");
        const int64_t price = pricing::kVoiceClone;
        // Checked before an id is taken or a file written, so a refusal leaves nothing behind.
        cloud.require_balance(u, price);

        Voice v;
        v.id = next_id("spk", cloud.state().counters.voice);
        v.user_id = u.id;
        v.name = name;
        v.audio_format = format;
        v.sample_bytes = static_cast<int64_t>(sample->size());
        v.created_ms = now_ms();
        // The temporary stream closes at the end of this statement, so the sample file is finished
        // with before the voice is recorded. Its name comes from the generated id, not from the
        // client's name.
        std::ofstream(cloud.paths().voices / (v.id + ".sample"), std::ios::binary)
            .write(sample->data(), static_cast<std::streamsize>(sample->size()));
        // The voice and its charge are made under one lock and saved by one commit, so no other
        // request sees the voice without the payment.
        cloud.state().voices[v.id] = v;
        cloud.charge(u, "voice_clone", price, v.id);
        cloud.commit();
        call.reply(200, {{"speaker_id", v.id}, {"name", v.name}, {"status", v.status}});
    });

    r.get(s.api("/v1/ai/voice/clone/status"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        if (!call.req.has_param("speaker_id")) throw param_error("speaker_id is required");
        auto it = cloud.state().voices.find(call.req.get_param_value("speaker_id"));
        // A voice of another account is reported exactly like one that does not exist.
        if (it == cloud.state().voices.end() || it->second.user_id != u.id) throw not_found("voice not found");
        // Goes through the same step as the list route, so reads on either route move the clone
        // on. The reply below reports the status after this step.
        advance_clone(it->second, cloud.dev().voice_reads_to_active);
        cloud.commit();
        call.reply(200, {{"speaker_id", it->second.id}, {"name", it->second.name}, {"status", it->second.status}});
    });
}

}  // namespace devcloud
