// Health check, model catalogue and style catalogue.
#include "call.h"
#include "routes.h"

namespace devcloud {
namespace {

using nlohmann::json;

// Covers what the settings screens read: one default per list, video models with and without
// a reference-image limit, empty and non-empty resolution lists, with and without a duration cap.
json model_catalogue() {
    // A video model without a limit lacks the key altogether, as vid-fast does for max_ref_images
    // and max_duration_s, while its resolutions are present but empty. json::array states the type
    // outright, because a bare brace list whose elements are all pairs starting with a string
    // would be read as an object.
    return {
        {"video", json::array({
                      {{"id", "vid-std"},
                       {"name", "Velmora Video 标准"},
                       {"is_default", true},
                       {"max_ref_images", 4},
                       {"resolutions", {"720p", "1080p", "4k"}},
                       {"max_duration_s", 10}},
                      {{"id", "vid-fast"},
                       {"name", "Velmora Video 极速"},
                       {"is_default", false},
                       {"resolutions", json::array()}},
                      {{"id", "vid-pro"},
                       {"name", "Velmora Video Pro"},
                       {"is_default", false},
                       {"max_ref_images", 9},
                       {"resolutions", {"480p", "720p", "1080p"}},
                       {"max_duration_s", 15}},
                  })},
        {"image", json::array({{{"id", "img-std"}, {"name", "Velmora Image"}, {"is_default", true}},
                               {{"id", "img-hd"}, {"name", "Velmora Image HD"}, {"is_default", false}}})},
        {"llm", json::array({{{"id", "llm-writer"}, {"name", "Velmora Writer"}, {"is_default", true}},
                             {{"id", "llm-lite"}, {"name", "Velmora Writer Lite"}, {"is_default", false}}})},
    };
}

}  // namespace

// Handlers capture cloud and media by reference but not the Services bundle, so those two objects
// must outlive the routes. The model and style lists need a signed-in user; the health check does
// not.
void add_catalog_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;
    MediaFactory& media = s.media;

    r.get(s.api("/healthz"), [&cloud](Call& call) {
        // The configured health answer is copied under the lock, so the reply can be built after
        // the lock is released. If none is set, the plain ok answer is sent.
        std::optional<json> answer;
        {
            auto lk = cloud.lock();
            answer = cloud.dev().health;
        }
        if (!answer) return call.reply(200, {{"ok", true}, {"service", "velmora-devcloud"}});
        // A configured answer without a status is sent as 200.
        const int status = answer->value("status", 200);
        // raw wins over body and goes out unchanged as plain text, so the health check can also
        // return something that is not JSON. It must hold a string: with another type get throws,
        // and the router answers 500.
        if (answer->contains("raw")) return call.reply_raw(status, (*answer)["raw"].get<std::string>(), "text/plain");
        // Without raw or body the reply is an empty object.
        call.reply(status, answer->value("body", json::object()));
    });

    r.get(s.api("/v1/ai/models"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        // The returned user is not needed; the call is made for its check of the bearer token.
        cloud.authenticate(call.bearer());
        call.reply(200, model_catalogue());
    });

    // One entry without a preview image and one without an id, as a real catalogue may have.
    r.get(s.api("/v1/styles"), [&cloud, &media](Call& call) {
        {
            // The lock covers only the token check, so other requests do not wait while the
            // preview images are requested below.
            auto lk = cloud.lock();
            cloud.authenticate(call.bearer());
        }
        // The names returned by media.image are appended to this base, which gives the client
        // absolute addresses.
        const std::string base = cloud.origin() + "/media/";
        const FrameSize preview{320, 480};
        // The images are requested anew on each call, in one common size and in both JPEG and PNG.
        // The outer braces hold a single key and value, which makes the body an object with the
        // list under items.
        call.reply(200, {{"items", json::array({
                                       {{"id", "sty_cinematic"},
                                        {"name", "电影质感"},
                                        {"prompt", "cinematic lighting, shallow depth of field, film grain"},
                                        {"image_url", base + media.image(preview, 101, "jpeg")}},
                                       {{"id", "sty_anime"},
                                        {"name", "日系动漫"},
                                        {"prompt", "anime style, cel shading, vivid colors"},
                                        {"image_url", base + media.image(preview, 102, "png")}},
                                       {{"id", "sty_ink"},
                                        {"name", "水墨国风"},
                                        {"prompt", "chinese ink wash painting, rice paper texture"},
                                        {"image_url", ""}},
                                       {{"id", ""}, {"name", "未上架风格"}, {"prompt", ""}, {"image_url", ""}},
                                   })}});
    });
}

}  // namespace devcloud
