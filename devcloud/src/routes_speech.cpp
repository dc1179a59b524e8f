// Speech synthesis (espeak-ng -> MP3) and speech recognition cues.
#include "api_error.h"
#include "call.h"
#include "crypto.h"
#include "json_fields.h"
#include "pricing.h"
#include "routes.h"
#include "speech_synth.h"
#include "uploads.h"
#include "voice_catalog.h"

namespace devcloud {
namespace {

using nlohmann::json;

// Cues that exercise the app's line wrapping: one long unpunctuated sentence, one short one.
json default_cues() {
    return json::array(
        {{{"text", "大家好我是小明今天我们一起来学习如何使用这个软件吧"}, {"start_ms", 0}, {"end_ms", 3000}},
         {{"text", "你好，世界！"}, {"start_ms", 3000}, {"end_ms", 4500}}});
}

// Test switch: answers whose audio the app must refuse.
void apply_audio_mode(json& reply, const std::string& mode) {
    // Edits the finished reply in place; a mode not listed here leaves it unchanged.
    if (mode == "missing") {
        reply.erase("audio_base64");
    } else if (mode == "number") {
        reply["audio_base64"] = 12345;
    } else if (mode == "unpadded") {
        std::string a = reply["audio_base64"];
        while (!a.empty() && a.back() == '=') a.pop_back();
        // A length still divisible by 4 means there was no padding to strip, so one character is
        // removed to make the length wrong anyway: "TWE=" becomes "TWE", and "TWFu" becomes "TWF".
        if (a.size() % 4 == 0) a.pop_back();
        reply["audio_base64"] = a;
    }
}

}  // namespace

void add_speech_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;

    r.post(s.api("/v1/ai/tts"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        // Copied by value because the lock is released during synthesis and a User reference might
        // not survive that.
        const std::string user_id = cloud.authenticate(call.bearer()).id;
        cloud.require_provider();
        const json& b = call.object();
        const std::string text = fields::text(b, "text");
        const std::string voice_type = fields::text(b, "voice_type");
        const double speed = fields::number_or(b, "speed_ratio", 1.0);
        fields::text_or(b, "emotion", "");  // type-checked only: espeak-ng has no emotions
        // Trimming is for this test alone; the text is priced and spoken with its whitespace
        // intact.
        if (fields::trim(text).empty()) throw param_error("text is empty");
        if (speed < 0.5 || speed > 2.0) throw param_error("speed_ratio must be from 0.5 to 2.0");
        const std::string voice = espeak_voice_for(cloud.state(), user_id, voice_type);
        const int64_t chars = fields::char_count(text);
        pricing::Request priced;
        priced.kind = "tts";
        priced.chars = chars;
        // A request for which pricing gives no value costs 0 credits.
        const int64_t credits = pricing::price(priced).value_or(0);
        // Checked before the slow work, so a user who cannot pay does not start any synthesis.
        cloud.require_balance(cloud.state().users.at(user_id), credits);
        // Read while the lock is held, so a settings change during synthesis does not affect this
        // reply.
        const std::string mode = cloud.dev().tts_audio;

        // Synthesis waits for external programs; holding the lock would stall every other request
        // that needs the state.
        lk.unlock();
        std::string mp3;
        try {
            // A failure here becomes a 502 and leaves before the charge, so the user pays only for
            // audio that was made.
            mp3 = synthesize_mp3(text, voice, speed, cloud.paths().tmp);
        } catch (const std::exception& e) { throw ApiError(502, "E_PROVIDER_ERROR", e.what()); }
        lk.lock();
        // The account may have been deleted while the lock was free, so it is looked up again by
        // id.
        auto user = cloud.state().users.find(user_id);
        if (user == cloud.state().users.end()) throw token_refused();
        cloud.charge(user->second, "tts", credits, voice_type);
        cloud.commit();
        json reply = {
            {"audio_base64", crypto::base64_encode(mp3)}, {"chars", chars}, {"credits", credits}, {"format", "mp3"}};
        // Applied last, so even a spoiled answer has been charged and still reports the real chars
        // and credits.
        apply_audio_mode(reply, mode);
        call.reply(200, reply);
    });

    r.post(s.api("/v1/ai/subtitle"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        cloud.require_provider();
        const json& b = call.object();
        const std::string url = fields::text(b, "audio_url");
        const std::string format = fields::text(b, "format");
        if (format != "mp3") throw param_error("format must be mp3");
        // The pointer refers into the state, so it is used only while the lock is held. A file of
        // another account is refused with the same message as an unknown URL.
        const Upload* up = upload_for_url(cloud.state(), cloud.origin(), url);
        if (!up || up->user_id != u.id) throw param_error("audio_url is not a file uploaded by this account");
        // Used when no reply is queued. A queued one replaces the cues entirely and is consumed,
        // so it serves a single request. This route charges nothing.
        json cues = default_cues();
        if (!cloud.dev().asr_replies.empty()) {
            cues = cloud.dev().asr_replies.front();
            cloud.dev().asr_replies.pop_front();
        }
        call.reply(200, {{"cues", cues}, {"language", "zh"}});
    });
}

}  // namespace devcloud
