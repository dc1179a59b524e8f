/*
 * Puts ten writing commands through the same set of model failures and checks the error each one
 * reports. The test crosses the command list with the failure list, queues one failure per run,
 * and compares the episode's stored state once at the end. A second test removes the login tokens
 * and checks that no request leaves at all.
 */
#include "secure/tokens.h"
#include "writing_fixture.h"

namespace velmora {

namespace {
// Every writing command hands the model's failures to the user unchanged and stores nothing.
class ModelFailures : public WritingFixture {
protected:
    ModelFailures() {
        make_asset(project, "character", "林晚");
        make_shot(episode, {{"action_prompt", "推门"}});
    }

    struct Command {
        const char* name;
        Json args;
        // True for commands that read the reply as JSON. The others take it as plain text, so a
        // broken JSON reply is no failure for them.
        bool json_mode;
    };
    // Built on each call because the arguments hold ids made at run time. The shot id comes from
    // shot_list, which therefore has to work for a signed-out user too.
    std::vector<Command> commands() {
        return {
            {"episode_ai_write_script", {{"episodeId", episode}}, false},
            {"episode_ai_write_full", {{"episodeId", episode}, {"instruction", "快"}}, true},
            {"episode_ai_recap", {{"episodeId", episode}}, false},
            {"episode_ai_prev_recap", {{"episodeId", episode}}, false},
            {"shot_ai_review", {{"shotId", ok("shot_list", {{"episodeId", episode}})[0]["id"]}}, true},
            {"episode_ai_review", {{"episodeId", episode}}, true},
            {"episode_split_shots", {{"episodeId", episode}}, true},
            {"shot_ai_continue", {{"episodeId", episode}}, true},
            {"ai_suggest_project", {{"keywords", "重生"}}, true},
            {"asset_ai_suggest", {{"projectId", project}, {"kind", "character"}}, true},
        };
    }
    Json state() {
        return rows(
            "SELECT e.recap, e.status, (SELECT COUNT(*) FROM shot s WHERE s.episode_id=e.id) AS shots "
            "FROM episode e WHERE e.id=?",
            episode);
    }

    std::string project = make_project({{"title", "雾港"}});
    // Gives episode_ai_prev_recap an earlier episode to work from, so it has to be declared before
    // episode.
    std::string earlier = make_episode(project, {{"recap", "前情"}});
    std::string episode = make_episode(project, {{"script", "场1 外景·码头·夜\n"}});
};

TEST_F(ModelFailures, ServiceErrorsAndUnreadableRepliesPassThrough) {
    const Json before = state();
    // Codes E_QUOTA and E_INSUFFICIENT_CREDITS reach the user as the service sent them. A status
    // 500 is reported as E_SERVER with its message kept, and a dropped connection as E_NETWORK.
    const struct {
        Json reply;
        const char* code;
        const char* detail;  // nullptr: any
        bool json_only;
    } failures[] = {
        {{{"status", 429}, {"body", {{"code", "E_QUOTA"}, {"message", "今日额度已用完"}}}},
         "E_QUOTA",
         "今日额度已用完",
         false},
        {{{"status", 402}, {"body", {{"code", "E_INSUFFICIENT_CREDITS"}, {"message", "余额不足"}}}},
         "E_INSUFFICIENT_CREDITS",
         "余额不足",
         false},
        {{{"status", 500}, {"body", {{"code", "E_INTERNAL"}, {"message", "boom"}}}}, "E_SERVER", "boom", false},
        {{{"drop", true}}, "E_NETWORK", nullptr, false},
        {{{"content", "```JSON\n{}\n```"}}, "E_LLM_FORMAT", "llm returned invalid json", true},
        {{{"content", "{\"title\":"}}, "E_LLM_FORMAT", "llm returned invalid json", true},
    };
    for (const auto& command : commands()) {
        for (const auto& f : failures) {
            // Seven commands take all six failures and three take the first four, which makes 7*6
            // + 3*4 = 54 runs.
            if (f.json_only && !command.json_mode) continue;
            SCOPED_TRACE(std::string(command.name) + " " + f.reply.dump());
            replies(Json::array({f.reply}));
            const Json error = fails(command.name, command.args);
            EXPECT_EQ(error["code"], f.code) << error;
            if (f.detail) EXPECT_EQ(error["detail"], f.detail);
        }
    }
    // Compared once after all the runs, so a write by one of them shows here but does not tell
    // which command made it.
    EXPECT_EQ(state(), before);
}

TEST_F(ModelFailures, SignedOutUsersAreToldSo) {
    secure::clear_tokens();
    for (const auto& command : commands()) {
        SCOPED_TRACE(command.name);
        EXPECT_EQ(fails(command.name, command.args)["code"], "E_NOT_LOGGED_IN");
    }
    EXPECT_TRUE(llm_requests().empty());
}
}  // namespace

}  // namespace velmora
