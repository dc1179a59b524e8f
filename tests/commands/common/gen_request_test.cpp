/*
 * Checks what the generate commands write into gen_task: a queued row whose request column holds
 * the whole job as JSON text. The fixture prepares a project, an episode and a shot, each test
 * calls a command that returns the task's id, and the row is then read straight from the database.
 * Shot requests compose their prompt from the project's style, the shot and its picked assets,
 * while asset requests join the style and one prompt. Two tests compare the stored text itself,
 * the others parse it and look at single fields.
 */
#include "support/production_fixture.h"

namespace velmora {

namespace {
class Generation : public ProductionFixture {
protected:
    // Members are initialised in the order they are declared, and each of these needs the id
    // before it, so the order must stay. The blanks around "noir" are deliberate: the stored
    // prompts show that the style is trimmed.
    std::string project = make_project({{"title", "Film"}, {"style_prompt", " noir "}, {"aspect_ratio", "16:9"}});
    std::string episode = make_episode(project);
    std::string shot = make_shot(episode);

    Json task_row(const std::string& id) { return row("SELECT * FROM gen_task WHERE id = ?", {id}); }

    // Holds for a row no worker has touched yet: both timestamps are equal, and the columns that a
    // provider's answer or an error would fill are still null.
    void expect_queued_row(const Json& r, const char* kind, const char* target_type, const std::string& target) {
        EXPECT_EQ(r["kind"], kind);
        EXPECT_EQ(r["target_type"], target_type);
        EXPECT_EQ(r["target_id"], target);
        EXPECT_EQ(r["provider"], "jimeng");
        EXPECT_EQ(r["status"], "queued");
        EXPECT_EQ(r["billing_mode"], "byok");
        EXPECT_EQ(r["created_at"], r["updated_at"]);
        for (const char* empty : {"provider_task_id", "error_code", "error_msg", "cost_credits"})
            EXPECT_EQ(r[empty], nullptr) << empty;
    }
};

// The request is compared as text, so the order of its keys and its spacing are fixed too. Adding
// or moving a field breaks this test.
TEST_F(Generation, ShotRequestIsStoredExactly) {
    ok("shot_update", {{"id", shot}, {"patch", {{"action_prompt", "runs"}, {"duration_s", 6}, {"dialogue", "走！"}}}});
    const auto lin = make_asset(project, "character", "林", {{"ref_images", {{{"path", "https://x/lin.png"}}}}});
    const auto hall = make_asset(project, "scene", "Hall", {{"ref_images", {{{"path", "https://x/h.png"}}}}});
    const auto cup = make_asset(project, "prop", "Cup");
    // Picked as scene, prop, character, yet the stored request puts the character's text and image
    // ahead of the scene's. The cup has no reference image, so it adds a line to the prompt but
    // nothing to ref_paths.
    ok("shot_set_assets",
       {{"shotId", shot}, {"picks", {{{"asset_id", hall}}, {{"asset_id", cup}}, {{"asset_id", lin}}}}});

    const std::string id = ok("shot_generate", {{"shotId", shot}});
    const Json r = task_row(id);
    expect_queued_row(r, "video", "shot", shot);
    EXPECT_EQ(
        r["request"],
        R"({"prompt":"[风格] noir\n[角色] 角色林: 林 desc\n[画面] runs\n[场景] Hall desc\n[道具] Cup desc\n[对白] 走！",)"
        R"("ref_paths":["https://x/lin.png","https://x/h.png"],"duration_s":6,"resolution":"","ratio":"16:9","n":0,)"
        R"("quality":"","first_frame":"","project_id":")" +
            project + R"(","episode_id":")" + episode + R"(","shot_id":")" + shot + R"(","asset_id":null})");
    // The shot list reports the new task's status with the shot, without a separate query for
    // tasks.
    EXPECT_EQ(ok("shot_list", {{"episodeId", episode}})[0]["last_task_status"], "queued");
}

// An override is stored to the letter, outer and double blanks included, and null counts as no
// override. An empty or blank one, the ideographic space U+3000 included, is refused and does not
// fall back to the composed prompt. With no override and no action the 画面 section is dropped, and
// style and prop still make a valid prompt.
TEST_F(Generation, PromptOverrideAndEmptyPrompts) {
    struct Case {
        Json args;           // besides shotId
        std::string action;  // the shot's action before the call
        const char* prompt;  // stored prompt, or nullptr when refused
    } cases[] = {
        {{{"overridePrompt", " my  words "}}, "runs", " my  words "},
        {{{"overridePrompt", nullptr}}, "runs", "[风格] noir\n[画面] runs\n[道具] Cup desc"},
        {{{"overridePrompt", ""}}, "runs", nullptr},
        {{{"overridePrompt", " \u3000\n"}}, "runs", nullptr},
        {Json::object(), "", "[风格] noir\n[道具] Cup desc"},
    };
    // Neither a style nor picked assets here, so the composed prompt comes out empty and is
    // refused just like a blank override.
    const auto bare_project = make_project({{"title", "Bare"}});
    const auto bare_shot = make_shot(make_episode(bare_project));
    const auto ref = make_asset(project, "prop", "Cup", {{"ref_images", {{{"path", "https://x/cup.png"}}}}});
    ok("shot_set_assets", {{"shotId", shot}, {"picks", {{{"asset_id", ref}}}}});
    for (const auto& c : cases) {
        ok("shot_update", {{"id", shot}, {"patch", {{"action_prompt", c.action}}}});
        Json args = c.args;
        args["shotId"] = shot;
        // Taken before each call, to show that a refused request leaves no row behind.
        const auto before = count("SELECT COUNT(*) FROM gen_task");
        if (!c.prompt) {
            EXPECT_EQ(fails("shot_generate", args), (Json{{"code", "E_PARAM"}, {"detail", "prompt is empty"}}));
            EXPECT_EQ(count("SELECT COUNT(*) FROM gen_task"), before);
            continue;
        }
        Json request = Json::parse(task_row(ok("shot_generate", args))["request"].get<std::string>());
        EXPECT_EQ(request["prompt"], c.prompt);
        // The override replaces the prompt alone: the picked assets' images still go along.
        EXPECT_EQ(request["ref_paths"], Json::array({"https://x/cup.png"}));
    }
    EXPECT_EQ(fails("shot_generate", {{"shotId", bare_shot}}),
              (Json{{"code", "E_PARAM"}, {"detail", "prompt is empty"}}));
    EXPECT_EQ(fails("shot_generate", {{"shotId", "missing"}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "shot"}}));
}

TEST_F(Generation, FirstFrameUploadFailureStillQueues) {
    // Nobody is signed in: a given first frame cannot be uploaded, blank ones are not tried.
    for (const char* frame : {"", "  ", "iVBORw0KGgo="}) {
        const std::string id =
            ok("shot_generate", {{"shotId", shot}, {"overridePrompt", "go"}, {"firstFrameData", frame}});
        // The failed upload is not reported as an error: the task is stored with an empty
        // first_frame, the same as when no frame was given.
        EXPECT_EQ(Json::parse(task_row(id)["request"].get<std::string>())["first_frame"], "") << frame;
    }
}

TEST_F(Generation, AssetRequestsAreStoredExactly) {
    const auto asset = make_asset(project, "character", "Lin", {{"desc_prompt", " tall man "}});
    // Style and prompt are joined by one space, and the prompt is not trimmed: "noir" + " " + "
    // tall man " gives the two blanks in the middle and the one at the end. The head stops after
    // the comma that follows ratio and the tail begins with the comma before first_frame, leaving
    // n and quality to each case.
    const std::string head = R"({"prompt":"noir  tall man ","ref_paths":[],"duration_s":0,"resolution":"","ratio":"",)";
    const std::string tail = R"(,"first_frame":"","project_id":")" + project +
                             R"(","episode_id":null,"shot_id":null,"asset_id":")" + asset + R"("})";

    // Without a prompt argument the asset's own desc_prompt is used, and n falls back to 4.
    const std::string ref_task = ok("asset_gen_ref_images", {{"assetId", asset}});
    expect_queued_row(task_row(ref_task), "image", "asset", asset);
    EXPECT_EQ(task_row(ref_task)["request"], head + R"("n":4,"quality":"")" + tail);

    // The reference paths are stored as given and in their order, the relative one too.
    const std::string image_task = ok("asset_gen_images", {{"assetId", asset},
                                                           {"prompt", " tall man "},
                                                           {"refUrls", {"https://x/1.png", "rel/2.png"}},
                                                           {"n", 2},
                                                           {"quality", "hd"}});
    expect_queued_row(task_row(image_task), "image", "asset", asset);
    EXPECT_EQ(
        task_row(image_task)["request"],
        R"({"prompt":"noir  tall man ","ref_paths":["https://x/1.png","rel/2.png"],"duration_s":0,"resolution":"",)"
        R"("ratio":"","n":2,"quality":"hd")" +
            tail);
}

// The two commands limit n differently: reference images run from 1 to 9 with a default of 4, so
// 100 becomes 9 and -5 becomes 1; plain images run from 1 to 4 with a default of 1, so 7 becomes
// 4. Unlike shot_generate, the reference image command accepts an empty prompt and stores "noir ",
// or "" when there is no style either.
TEST_F(Generation, AssetRequestCountsAndPrompts) {
    const auto asset = make_asset(project, "prop", "Cup", {{"desc_prompt", "a cup"}});
    // A style of blanks counts as none: no joining space is added, and " y " is stored unchanged.
    const auto plain_project = make_project({{"title", "Plain"}, {"style_prompt", " \t "}});
    const auto empty = make_asset(plain_project, "scene", "Void", {{"desc_prompt", ""}});
    struct Case {
        const char* command;
        std::string asset;
        Json args;
        int64_t n;
        const char* prompt;
    } cases[] = {
        {"asset_gen_ref_images", asset, Json::object(), 4, "noir a cup"},
        {"asset_gen_ref_images", asset, {{"n", 0}}, 1, "noir a cup"},
        {"asset_gen_ref_images", asset, {{"n", -5}}, 1, "noir a cup"},
        {"asset_gen_ref_images", asset, {{"n", 100}}, 9, "noir a cup"},
        {"asset_gen_ref_images", asset, {{"prompt", ""}}, 4, "noir "},
        {"asset_gen_ref_images", empty, Json::object(), 4, ""},
        {"asset_gen_images", asset, {{"prompt", "x"}}, 1, "noir x"},
        {"asset_gen_images", asset, {{"prompt", "x"}, {"n", 7}}, 4, "noir x"},
        {"asset_gen_images", asset, {{"prompt", "x"}, {"n", 0}}, 1, "noir x"},
        {"asset_gen_images", empty, {{"prompt", " y "}}, 1, " y "},
    };
    for (const auto& c : cases) {
        Json args = c.args;
        args["assetId"] = c.asset;
        Json request = Json::parse(task_row(ok(c.command, args))["request"].get<std::string>());
        EXPECT_EQ(request["n"], c.n) << c.command << " " << c.args.dump();
        EXPECT_EQ(request["prompt"], c.prompt) << c.command << " " << c.args.dump();
    }
    EXPECT_EQ(fails("asset_gen_ref_images", {{"assetId", "missing"}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "asset"}}));
    // The prompt is a required argument here, whereas asset_gen_ref_images can fall back to the
    // asset's description.
    EXPECT_EQ(
        rejected("asset_gen_images", {{"assetId", asset}}),
        "invalid args `prompt` for command `asset_gen_images`: command asset_gen_images missing required key prompt");
}
}  // namespace

}  // namespace velmora
