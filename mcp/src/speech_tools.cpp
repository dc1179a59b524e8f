// Speech synthesis into an MP3 file, and the voices it can use.
#include "base64.h"
#include "cloud_client.h"
#include "random_ids.h"
#include "tool_failure.h"
#include "tool_sets.h"
#include "wire_json.h"
#include "workdir.h"

namespace mcp {
namespace {

using nlohmann::json;

// The tool keeps a reference to `config`, which must outlive it. Each call builds its own Workdir
// and CloudClient, so calls share just the configuration and its sign-in.
Tool synthesize_speech_tool(const ServiceConfig& config) {
    Tool t;
    t.name = "synthesize_speech";
    t.title = "Synthesize speech";
    t.description =
        "Speaks a text with one of the account's voices (costs credits per character), saves the "
        "MP3 in the MCP working directory and returns its file path. list_voices gives the voice ids.";
    t.params = {text_param("text", "The text to speak.", true),
                text_param("voice_type", "A voice id from list_voices.", true),
                number_param("speed_ratio", "Speaking speed, 1.0 normal (default).", 0.5, 2.0),
                choice_param("emotion", "Tone of voice; none when omitted.",
                             {"", "happy", "sad", "angry", "excited", "neutral"})};
    t.run = [&config](const json& args, const CallContext& ctx) {
        // Comes before the paid request, so that an exception from setting up the directory ends
        // the call before credits are spent.
        const Workdir dir(config.workdir);
        const CloudClient cloud(config.base_url, *config.sign_in, ctx.cancellation());
        json reply;
        // Covers the request alone: failures in reading the reply or saving the file are not
        // reworded by told_as_charged.
        try {
            // `text` and `voice_type` are read without a test because checked_arguments has
            // already refused a call that lacks them; the optional two go through readers with a
            // fallback.
            reply = cloud.post("/v1/ai/tts", {{"emotion", text_arg(args, "emotion", "")},
                                              {"speed_ratio", number_arg(args, "speed_ratio", 1.0)},
                                              {"text", args["text"]},
                                              {"voice_type", args["voice_type"]}});
        } catch (const ToolFailure& e) { throw told_as_charged(e, "spoken the text"); }
        // The type is tested before get, whose own exception is not a ToolFailure and so would not
        // become a tool result in ToolCatalog::call.
        if (!reply.is_object() || !reply.contains("audio_base64") || !reply["audio_base64"].is_string())
            throw ToolFailure("E_SERVER", "the service's reply holds no audio");
        const auto audio = base64_decode(reply["audio_base64"].get<std::string>());
        if (!audio) throw ToolFailure("E_SERVER", "the service's audio is not valid Base64");
        // The UUID starts with the time, so file names sort by creation, and calls do not compete
        // for one name.
        return ToolResult{{dir.write("speech-" + new_uuid_v7(), "mp3", *audio).string()}, false};
    };
    return t;
}

Tool list_voices_tool(const ServiceConfig& config) {
    Tool t;
    t.name = "list_voices";
    t.title = "List voices";
    t.description =
        "Returns the voices that synthesize_speech can use, as the service's JSON: \"presets\" and "
        "the account's \"cloned\" voices, each with its \"id\" (the voice_type) and \"name\".";
    t.read_only = true;
    // Takes no parameters, so its arguments are ignored; ToolCatalog::call has by then refused an
    // unknown one.
    t.run = [&config](const json&, const CallContext& ctx) {
        const CloudClient cloud(config.base_url, *config.sign_in, ctx.cancellation());
        return ToolResult{{to_wire(cloud.get("/v1/ai/voices"))}, false};
    };
    return t;
}

}  // namespace

std::vector<Tool> speech_tools(const ServiceConfig& config) {
    return {synthesize_speech_tool(config), list_voices_tool(config)};
}

}  // namespace mcp
