// Composing one shot's prompt: the shot, its project style and three picked assets with
// reference images and a chosen variant, read and composed through the dispatcher.
#include "app/dispatcher.h"
#include "command_table.h"
#include "startup.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

namespace velmora {

namespace {
// Builds a project with one episode, one shot and three picked assets in a temporary directory,
// then times composing that shot's prompt. Set-up and measurement use the same dispatcher, and
// each answer supplies the ids for the next command, so the order of the calls is fixed. The
// member order matters too: the states open the directory and the dispatcher refers to the states,
// so each must exist before the next and be destroyed after it.
struct Stand {
    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher{states, all_commands()};
    Json shot_args;

    // Throws the answer's body as the error unless the command resolved, so a failed set-up step
    // stops here and a half-built shot is never measured.
    Json call(const char* command, const Json& args) {
        Outcome o = dispatcher.run(command, args);
        if (o.kind != Outcome::Kind::Resolved) throw std::runtime_error(o.body);
        return Json::parse(o.body);
    }

    Stand() {
        const Json project = call("project_create", {{"input",
                                                      {{"title", "Bench"},
                                                       {"style_prompt", "cinematic lighting, film grain"},
                                                       {"negative_prompt", "blurry, low quality"}}}});
        const Json episode = call("episode_create", {{"projectId", project["id"]}});
        const Json shot = call("shot_create", {{"episodeId", episode["id"]}});
        call("shot_update", {{"id", shot["id"]},
                             {"patch", {{"action_prompt", "林走进大厅，回头看向门口。"}, {"dialogue", "我们走吧。"}}}});
        Json picks = Json::array();
        for (const char* kind : {"character", "scene", "prop"}) {
            // Nine references per asset, 0.png to 8.png, with 4.png the primary, so the primary is
            // not simply the first entry. Over three assets that makes 27.
            Json refs = Json::array();
            for (int i = 0; i < 9; ++i)
                refs.push_back(
                    {{"path", project["id"].get<std::string>() + "/assets/a/gen/" + std::to_string(i) + ".png"},
                     {"primary", i == 4},
                     {"sha256", std::string(64, 'a')},
                     {"view", "front"}});
            const Json asset =
                call("asset_create", {{"input",
                                       {{"project_id", project["id"]},
                                        {"kind", kind},
                                        {"name", std::string(kind) + " one"},
                                        {"desc_prompt", "a detailed description of the asset"},
                                        {"ref_images", refs},
                                        {"variant", {{"night", "in dark clothes"}, {"day", "in white"}}}}}});
            picks.push_back({{"asset_id", asset["id"]}, {"variant_key", "night"}});
        }
        call("shot_set_assets", {{"shotId", shot["id"]}, {"picks", picks}});
        shot_args = {{"shotId", shot["id"]}};
    }
};

void BM_ShotComposePrompt(benchmark::State& state) {
    // Static, because the library may call this function several times while choosing an iteration
    // count. The set-up then runs once, before the timed loop.
    static Stand s;
    for (auto _ : state) {
        Outcome o = s.dispatcher.run("shot_compose_prompt", s.shot_args);
        if (o.kind != Outcome::Kind::Resolved) state.SkipWithError(o.body.c_str());
        benchmark::DoNotOptimize(o.body);
    }
}
}  // namespace

BENCHMARK(BM_ShotComposePrompt)->Unit(benchmark::kMicrosecond);

}  // namespace velmora

BENCHMARK_MAIN();
