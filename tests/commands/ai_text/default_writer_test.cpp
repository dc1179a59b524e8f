#include "writing_fixture.h"

#include <set>

namespace velmora {

namespace {
// A new user's way through the writing assistant, answered by the stand-in's own writer.
using DefaultWriter = WritingFixture;

TEST_F(DefaultWriter, FromProjectIdeaToReviewedShots) {
    const Json names = ok("ai_suggest_project", {{"keywords", "星河 重逢"}, {"genre", "都市"}});
    ASSERT_FALSE(names.empty());
    const std::string project =
        ok("project_create",
           {{"input", {{"title", names[0]["title"]}, {"genre", "都市"}, {"logline", names[0]["logline"]}}}})["id"];

    std::set<std::string> asset_ids;
    for (const auto& [kind, name] : std::vector<std::pair<std::string, std::string>>{
             {"character", "林晚"}, {"character", "陆川"}, {"scene", "天台"}, {"scene", "咖啡馆"}, {"prop", "戒指"}}) {
        const Json idea = ok("asset_ai_suggest", {{"projectId", project}, {"kind", kind}, {"name", name}});
        ASSERT_TRUE(idea["desc_prompt"].is_string());
        // Only a character gets a persona. For scenes and props the member is not a string, so it
        // is left out of the input below instead of being passed on.
        EXPECT_EQ(idea["persona_prompt"].is_string(), kind == "character") << idea;
        Json input = {{"project_id", project}, {"kind", kind}, {"name", name}, {"desc_prompt", idea["desc_prompt"]}};
        if (idea["persona_prompt"].is_string()) input["persona_prompt"] = idea["persona_prompt"];
        asset_ids.insert(ok("asset_create", {{"input", input}})["id"].get<std::string>());
    }

    const std::string episode = ok("episode_create", {{"projectId", project}})["id"];
    const Json draft = ok("episode_ai_write_full", {{"episodeId", episode}});
    ASSERT_FALSE(draft["script"].get<std::string>().empty());
    // The whole draft is used as the patch, so its members have to be ones that episode_update
    // accepts.
    ok("episode_update", {{"id", episode}, {"patch", draft}});

    const Json shots = ok("episode_split_shots", {{"episodeId", episode}});
    ASSERT_GE(shots.size(), 2u);
    // Collected over all shots together, so a single shot need not use every kind. The set
    // comparison below then asks that characters, scenes and props each turn up at least once, and
    // each picked id must be one created above.
    std::set<std::string> kinds, picked;
    for (const auto& shot : shots)
        for (const auto& a : shot["assets"]) {
            kinds.insert(a["kind"].get<std::string>());
            picked.insert(a["asset_id"].get<std::string>());
        }
    EXPECT_EQ(kinds, (std::set<std::string>{"character", "scene", "prop"}));
    for (const auto& id : picked) EXPECT_TRUE(asset_ids.count(id)) << id;
    EXPECT_EQ(ok("episode_get", {{"id", episode}})["status"], "scripted");

    const Json next = ok("shot_ai_continue", {{"episodeId", episode}});
    // The new shot is numbered on from the split: with two shots it would be number 3, and the
    // list would hold three.
    EXPECT_EQ(next["shot_no"], shots.size() + 1);
    EXPECT_FALSE(next["assets"].empty());
    EXPECT_EQ(ok("shot_list", {{"episodeId", episode}}).size(), shots.size() + 1);

    const Json shot_review = ok("shot_ai_review", {{"shotId", next["id"]}});
    EXPECT_FALSE(shot_review["summary"].get<std::string>().empty());
    const Json episode_review = ok("episode_ai_review", {{"episodeId", episode}});
    EXPECT_FALSE(episode_review["issues"].empty());
    // The review may raise issues and still hand the script back word for word.
    EXPECT_EQ(episode_review["revised"], draft["script"]);

    const std::string recap = ok("episode_ai_recap", {{"episodeId", episode}});
    EXPECT_FALSE(recap.empty());
    // Created after the recap of the first episode, so that the two commands below run on an
    // episode that has an earlier one with a recap before it.
    const std::string second = ok("episode_create", {{"projectId", project}})["id"];
    EXPECT_FALSE(ok("episode_ai_prev_recap", {{"episodeId", second}}).get<std::string>().empty());
    EXPECT_FALSE(ok("episode_ai_write_script", {{"episodeId", second}}).get<std::string>().empty());
}
}  // namespace

}  // namespace velmora
