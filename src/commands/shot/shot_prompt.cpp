/*
 * Composes a shot's video prompt and, for generation, queues a task built from it. Both commands
 * go through compose_shot, so the preview and the queued job follow the same rules. Generation
 * then settles the prompt text, uploads the first frame, stores the task row and passes its id to
 * the queue.
 */
#include "commands/common/gen_request.h"
#include "commands/common/shot_view.h"
#include "commands/shot/compose_input.h"
#include "commands/shot/shot_commands.h"
#include "core/app_error.h"
#include "core/text.h"
#include "services/cloud_settings.h"

namespace velmora {

namespace {
struct Composed {
    Shot shot;
    shot::ComposeSource source;
    composer::ComposedPrompt prompt;
};

Composed compose_shot(AppState& app, const std::string& shot_id) {
    Composed c;
    {
        // The block ends before the limit is read, because ref_limit_setting goes to the pool
        // itself.
        auto conn = app.pool->acquire();
        c.shot = shot::fetch_shot(*conn, shot_id);
        c.source = shot::build_compose_input(*conn, c.shot);
    }
    c.prompt = composer::compose(c.source.input, shot::ref_limit_setting(*app.pool));
    return c;
}

// The first frame's URL at the cloud service; a failed upload only means a job without one.
std::string upload_first_frame(AppState& app, const std::optional<std::string>& data) {
    if (!data || text::is_blank(*data)) return "";
    try {
        return settings::cloud_client(*app.pool).upload_bytes_b64(*data, "firstframe.png");
    } catch (const std::exception&) { return ""; }
}
}  // namespace

OJson shot_compose_prompt(AppState& app, const std::string& shot_id) {
    return compose_shot(app, shot_id).prompt.to_json();
}

OJson shot_generate(AppState& app, TaskQueue* queue, const std::string& shot_id,
                    const std::optional<std::string>& override_prompt,
                    const std::optional<std::string>& first_frame_data) {
    Composed c = compose_shot(app, shot_id);
    TaskRequest request;
    // An override replaces the text alone; the reference images still come from the composed
    // prompt. A blank override does not fall back to the composed text but is refused below,
    // before any upload.
    request.prompt = override_prompt.value_or(c.prompt.text);
    if (text::is_blank(request.prompt)) throw AppError::param("prompt is empty");
    request.first_frame = upload_first_frame(app, first_frame_data);
    for (const auto& ref : c.prompt.ref_images) request.ref_paths.push_back(ref.path);
    request.duration_s = c.shot.duration_s;
    request.project_id = c.source.project_id;
    request.episode_id = c.shot.episode_id;
    request.shot_id = shot_id;
    request.ratio = c.source.aspect_ratio;

    std::string task_id;
    {
        // Taken only after the upload, so no connection is held during the network call.
        auto conn = app.pool->acquire();
        task_id = gen_request::insert_queued(*conn, "video", "shot", shot_id, request);
    }
    // The row is stored first, so the id handed over already names an existing task.
    gen_request::hand_to_queue(queue, task_id);
    return task_id;
}

}  // namespace velmora
