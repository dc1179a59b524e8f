// Image and video generation through the cloud service's jobs, and reading a job's state.
#include "job_reading.h"
#include "job_results.h"
#include "job_runner.h"
#include "random_ids.h"
#include "tool_failure.h"
#include "tool_sets.h"
#include "wire_json.h"

namespace mcp {
namespace {

using nlohmann::json;

// Also stands for images, whose tool offers no resolution argument.
constexpr const char* kDefaultResolution = "720p";
constexpr const char* kDefaultVideoRatio = "9:16";
constexpr int64_t kDefaultVideoSeconds = 5;

// What the two generating tools vary between them. Fields a kind does not use keep their defaults
// and are still posted: an image has duration_s 0, and a video has n 0.
struct JobRequest {
    std::string kind;
    std::string prompt;
    int64_t duration_s = 0;
    int64_t n = 0;
    std::string ratio;
    std::string resolution = kDefaultResolution;
};

// The service's job body: the same members, with the same meanings, as the workbench posts.
json job_body(const JobRequest& r) {
    // A new id for each call, so two calls with the same prompt are two separate jobs to the
    // service. The empty strings and the empty array are members this program offers no argument
    // for.
    return {{"client_task_id", new_uuid_v7()},
            {"duration_s", r.duration_s},
            {"first_frame", ""},
            {"kind", r.kind},
            {"model", ""},
            {"n", r.n},
            {"prompt", r.prompt},
            {"quality", ""},
            {"ratio", r.ratio},
            {"ref_images", json::array()},
            {"resolution", r.resolution}};
}

// The path shared by both generating tools: check the directory, post the job and wait for it,
// then save its files. It blocks for the whole job, and the client lives only for this call, tied
// to the call's own cancellation. An exception from any step passes to the caller, so a result is
// returned only after the files have been saved.
ToolResult generate(const ServiceConfig& config, const JobRequest& request, const CallContext& ctx) {
    const Workdir dir(config.workdir);  // checked before anything is paid for
    const CloudClient cloud(config.base_url, *config.sign_in, ctx.cancellation());
    // The ledger is opened on the same directory that receives the files, so job records and
    // results stay together.
    const FinishedJob job = run_job(cloud, job_body(request), config.job_bounds, JobLedger(dir.root()), ctx);
    return {save_job_results(dir, job, request.kind, ctx.cancellation()), false};
}

// The final true marks the prompt as required, which the run functions rely on when they read it
// without a fallback.
ParamSpec prompt_param(const char* what) {
    return text_param("prompt", std::string("What the ") + what + " should show.", true);
}

Tool generate_image_tool(const ServiceConfig& config) {
    Tool t;
    t.name = "generate_image";
    t.title = "Generate images";
    t.description =
        "Generates images from a text prompt with the signed-in Velmora account (costs credits). "
        "Waits until the images are ready (usually seconds, at most a few minutes), saves them in "
        "the MCP working directory and returns their file paths, one per text item.";
    // The bounds for n are 1 to 4. The ratio is free text here; it is posted as given, and the
    // service judges it.
    t.params = {prompt_param("image"),
                text_param("ratio",
                           "Aspect ratio such as \"1:1\", \"16:9\" or \"9:16\"; the service's "
                           "default when omitted.",
                           false),
                integer_param("n", "How many images (default 1).", 1, 4)};
    // Captures config by reference, so the ServiceConfig must outlive the tool and every call of
    // it.
    t.run = [&config](const json& args, const CallContext& ctx) {
        JobRequest r;
        r.kind = "image";
        // The prompt has to be present by now: on a const json, [] with a missing key is undefined
        // behaviour and not a catchable error.
        r.prompt = args["prompt"];
        r.n = integer_arg(args, "n", 1);
        // Left empty when omitted, and posted that way, so the service picks the ratio. The video
        // tool instead fills in its own.
        r.ratio = text_arg(args, "ratio", "");
        return generate(config, r, ctx);
    };
    return t;
}

Tool generate_video_tool(const ServiceConfig& config) {
    Tool t;
    t.name = "generate_video";
    t.title = "Generate a video";
    t.description =
        "Generates a short video from a text prompt with the signed-in Velmora account (costs "
        "credits). Waits until it is ready (often minutes), saves it in the MCP working directory "
        "and returns its file path. If the wait runs out, the job goes on: use get_job with the "
        "job id from the error.";
    // The limits are 1 to 60 seconds; the default applied in run has to stay within them and agree
    // with the number in this text.
    t.params = {prompt_param("video"), integer_param("duration_s", "Length in seconds (default 5).", 1, 60),
                text_param("ratio", "Aspect ratio such as \"9:16\" (default), \"16:9\" or \"1:1\".", false),
                text_param("resolution", "Resolution such as \"720p\" (default) or \"1080p\".", false)};
    t.run = [&config](const json& args, const CallContext& ctx) {
        JobRequest r;
        r.kind = "video";
        r.prompt = args["prompt"];
        // Without the argument 5 seconds are asked for; n is left at 0, since this tool has no
        // count to offer.
        r.duration_s = integer_arg(args, "duration_s", kDefaultVideoSeconds);
        r.ratio = text_arg(args, "ratio", kDefaultVideoRatio);
        r.resolution = text_arg(args, "resolution", kDefaultResolution);
        // The fallback above serves an omitted argument; this also replaces one that was given as
        // an empty string, so a video job never goes out with an empty ratio. The resolution is
        // treated alike.
        if (r.ratio.empty()) r.ratio = kDefaultVideoRatio;
        if (r.resolution.empty()) r.resolution = kDefaultResolution;
        return generate(config, r, ctx);
    };
    return t;
}

Tool get_job_tool(const ServiceConfig& config) {
    Tool t;
    t.name = "get_job";
    t.title = "Read a generation job";
    t.description =
        "Returns the state of a generation job at the cloud service as JSON: \"status\" "
        "(\"queued\", \"running\", \"succeeded\", \"failed\" or \"canceled\"), \"result\" with the "
        "result URLs once it succeeded, \"error_code\" and \"error_msg\" when it failed.";
    // Required, as run reads it without a fallback.
    t.params = {text_param("job_id", "The job id, such as the one named by a timed-out generation.", true)};
    t.read_only = true;
    t.run = [&config](const json& args, const CallContext& ctx) {
        const std::string id = args["job_id"];
        // Checked before a client is made, so a malformed id costs no request and the agent is
        // told which characters are allowed.
        if (!is_safe_job_id(id))
            throw ToolFailure("E_PARAM",
                              "argument \"job_id\" may hold only letters, digits, \"-\", \"_\", \".\" and \"~\"");
        const CloudClient cloud(config.base_url, *config.sign_in, ctx.cancellation());
        // The job goes back as a single text item of JSON. The ledger is built on the configured
        // directory, the one the generating tools record their jobs in, so a job started by an
        // earlier call can be looked up there.
        return ToolResult{{to_wire(read_job(cloud, JobLedger(config.workdir), id))}, false};
    };
    return t;
}

}  // namespace

// The tools keep references to config, not copies, so it must stay alive and in place for as long
// as the returned list is used.
std::vector<Tool> generation_tools(const ServiceConfig& config) {
    return {generate_image_tool(config), generate_video_tool(config), get_job_tool(config)};
}

}  // namespace mcp
