#include "commands/asset/asset_commands.h"
#include "commands/common/gen_request.h"
#include "core/text.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>

namespace velmora {

namespace {
// Queues an image task for the asset: the prompt (the head description when none is given)
// goes behind the project's trimmed style, and the request names the asset's project so
// the image library finds the results.
std::string queue_image_task(AppState& app, TaskQueue* queue, const std::string& asset_id,
                             const std::optional<std::string>& prompt, TaskRequest request) {
    std::string task_id;
    {
        auto conn = app.pool->acquire();
        const Asset a = asset::fetch_asset(*conn, asset_id);
        std::string trimmed_style;
        {  // finished before the insert: an open read would pin an old snapshot and refuse the write
            SQLite::Statement style(*conn, "SELECT style_prompt FROM project WHERE id=?");
            style.bind(1, a.project_id);
            db::expect_row(style);
            trimmed_style = text::trim(db::Row(style).text("style_prompt"));
        }
        const std::string& base = prompt ? *prompt : a.desc_prompt;
        request.prompt = trimmed_style.empty() ? base : trimmed_style + " " + base;
        request.project_id = a.project_id;
        request.asset_id = asset_id;
        task_id = gen_request::insert_queued(*conn, "image", "asset", asset_id, request);
    }
    gen_request::hand_to_queue(queue, task_id);
    return task_id;
}
}  // namespace

OJson asset_gen_ref_images(AppState& app, TaskQueue* queue, const std::string& asset_id,
                           const std::optional<std::string>& prompt, std::optional<int64_t> n) {
    TaskRequest request;
    request.n = std::clamp<int64_t>(n.value_or(4), 1, 9);
    return queue_image_task(app, queue, asset_id, prompt, std::move(request));
}

OJson asset_gen_images(AppState& app, TaskQueue* queue, const std::string& asset_id, const std::string& prompt,
                       const std::optional<std::vector<std::string>>& ref_urls, std::optional<int64_t> n,
                       const std::optional<std::string>& quality) {
    TaskRequest request;
    request.ref_paths = ref_urls.value_or(std::vector<std::string>{});
    request.n = std::clamp<int64_t>(n.value_or(1), 1, 4);
    request.quality = quality.value_or("");
    return queue_image_task(app, queue, asset_id, prompt, std::move(request));
}

}  // namespace velmora
