/*
 * Runs the episode commands against a real project and checks their replies, the rows left in the
 * database and whether the project's updated_at moves. Creating and deleting an episode touch the
 * project, while updating one does not. Tests set updated_at to 1 beforehand, so a touch shows as
 * a larger value without waiting for the clock. The last test hands the episode's text members to
 * shared checks for guarded writes.
 */
#include "commands/common/typed_text_writes.h"
#include "support/production_fixture.h"

#include <future>

namespace velmora {

namespace {
class Episodes : public ProductionFixture {
protected:
    int64_t project_updated_at(const std::string& project) {
        return ok("project_get", {{"id", project}})["updated_at"].get<int64_t>();
    }
};

// In the order the reply must have, as the keys are compared as a list.
const std::vector<std::string> kEpisodeKeys = {"id",     "project_id", "no",     "title",     "logline",
                                               "script", "recap",      "status", "shot_count"};

TEST_F(Episodes, CreateNumbersOnAndTouchesTheProject) {
    const auto p = make_project();
    exec("UPDATE project SET updated_at = 1");
    OJson e = ordered("episode_create", {{"projectId", p}});
    EXPECT_EQ(keys(e), kEpisodeKeys);
    EXPECT_EQ(e["no"], 1);
    EXPECT_EQ(e["title"], nullptr);
    EXPECT_EQ(e["status"], "planning");
    EXPECT_EQ(e["shot_count"], 0);
    EXPECT_GT(project_updated_at(p), 1);

    // The title is kept with its surrounding blanks. A project that does not exist gives E_DB
    // here, not the E_NOT_FOUND that an unknown episode gives in the other commands.
    EXPECT_EQ(ok("episode_create", {{"projectId", p}, {"title", " 第二集 "}})["title"], " 第二集 ");
    EXPECT_EQ(fails("episode_create", {{"projectId", "missing"}})["code"], "E_DB");
}

// The next number is the highest one left plus one, so gaps are not filled: without 2 or 1 the
// highest is still 3 and the next is 4, but once 3 is deleted, 3 is given out again.
TEST_F(Episodes, NumbersAfterDeletion) {
    struct Case {
        int delete_no;
        int64_t next_no;
    } cases[] = {{2, 4}, {3, 3}, {1, 4}};
    for (const auto& c : cases) {
        const auto p = make_project();
        std::vector<std::string> ids;
        for (int i = 0; i < 3; ++i) ids.push_back(make_episode(p));
        ok("episode_delete", {{"id", ids[c.delete_no - 1]}});
        EXPECT_EQ(ok("episode_create", {{"projectId", p}})["no"], c.next_no) << "deleted " << c.delete_no;
    }
}

// Reading the highest number and inserting the next must act as one step, or two calls could take
// the same number. The async policy is needed to run the calls on threads of their own; a deferred
// call would wait for get and run alone. The lambdas hold p by reference, so it has to outlive the
// futures.
TEST_F(Episodes, ConcurrentCreationsGetDistinctNumbers) {
    const auto p = make_project();
    std::vector<std::future<Outcome>> calls;
    for (int i = 0; i < 12; ++i)
        calls.push_back(std::async(std::launch::async, [&] {
            return dispatcher->run("episode_create", {{"projectId", p}});
        }));
    for (auto& c : calls) EXPECT_EQ(c.get().kind, Outcome::Kind::Resolved);
    std::vector<int64_t> numbers;
    for (const auto& e : ok("episode_list", {{"projectId", p}})) numbers.push_back(e["no"]);
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(Episodes, ListIsByNumberWithShotCounts) {
    const auto p = make_project();
    const auto e1 = make_episode(p);
    const auto e2 = make_episode(p);
    make_shot(e2);
    make_shot(e2);
    Json list = ok("episode_list", {{"projectId", p}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], e1);
    EXPECT_EQ(list[0]["shot_count"], 0);
    EXPECT_EQ(list[1]["id"], e2);
    EXPECT_EQ(list[1]["shot_count"], 2);
    EXPECT_EQ(ok("episode_list", {{"projectId", "unknown"}}), Json::array());
}

// The cases share one episode and build on each other, so their order matters. A null or absent
// member leaves the stored value, while an empty string overwrites it. A patch may also be an
// array read by position, title first and recap fourth; the all-null array then still finds the R
// written by the case before it.
TEST_F(Episodes, UpdatePatchesGivenMembersOnly) {
    const auto p = make_project();
    const auto id = make_episode(p);
    ok("episode_update", {{"id", id}, {"patch", {{"script", "INT. DAY"}, {"title", "One"}}}});
    exec("UPDATE project SET updated_at = 1");

    struct Case {
        Json patch;
        const char* member;
        Json expected;
    } cases[] = {
        {Json::object(), "script", "INT. DAY"},
        {{{"script", nullptr}}, "script", "INT. DAY"},
        {{{"status", "scripted"}}, "status", "scripted"},
        {{{"script", ""}}, "script", ""},
        {Json::array({"T", "L", nullptr, "R", nullptr}), "title", "T"},
        {Json::array({nullptr, nullptr, nullptr, nullptr, nullptr}), "recap", "R"},
    };
    for (const auto& c : cases) {
        Json e = ok("episode_update", {{"id", id}, {"patch", c.patch}});
        EXPECT_EQ(e[c.member], c.expected) << c.patch.dump();
    }
    // Still the value set before the loop, so none of the updates touched the project.
    EXPECT_EQ(project_updated_at(p), 1);

    // An array patch must have exactly five elements, nulls included. Errors in the shape of the
    // arguments are rejections with plain text, while an unknown id is a failure with a code.
    EXPECT_EQ(rejected("episode_update", {{"id", id}, {"patch", {"a", "b", "c", "d"}}}),
              "invalid args `patch` for command `episode_update`: invalid length 4, expected struct EpisodeUpdate "
              "with 5 elements");
    EXPECT_EQ(rejected("episode_update", {{"id", id}, {"patch", {{"title", 3}}}}),
              "invalid args `patch` for command `episode_update`: invalid type: integer `3`, expected a string");
    EXPECT_EQ(fails("episode_update", {{"id", "nope"}, {"patch", Json::object()}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
    EXPECT_EQ(fails("episode_get", {{"id", "nope"}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
}

// Two shots belong to the deleted episode and one to the kept episode, each with a pick and a
// take. What remains is one shot, its pick and its take.
TEST_F(Episodes, DeleteRemovesShotsTakesAndPicksOfThatEpisodeOnly) {
    const auto p = make_project();
    const auto gone = make_episode(p);
    const auto kept = make_episode(p);
    const auto asset = make_asset(p, "character", "Lin");
    std::vector<std::string> shots = {make_shot(gone), make_shot(gone), make_shot(kept)};
    const auto task = insert_task("video", "shot", shots[0], "{}", 1);
    for (const auto& s : shots) {
        ok("shot_set_assets", {{"shotId", s}, {"picks", {{{"asset_id", asset}}}}});
        insert_take(s, task, "f.mp4", 1);
    }
    exec("UPDATE project SET updated_at = 1");

    EXPECT_EQ(ok("episode_delete", {{"id", gone}}), nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM episode"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot_asset WHERE shot_id = ?", {shots[2]}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM take"), 1);
    // The task stays although the shot it targets is gone, because the kept shot's take also
    // refers to it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM gen_task"), 1);
    EXPECT_GT(project_updated_at(p), 1);

    EXPECT_EQ(fails("episode_delete", {{"id", gone}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "episode"}}));
}

// The fields are positional: the command, the noun for what it edits, two text members with their
// labels, and the query that reads the row by id.
const TypedTextCommand kEpisodeTexts = {
    "episode_update", "剧集", {"title", "标题"}, {"script", "剧本"}, "SELECT * FROM episode WHERE id=?"};

TEST_F(TypedTextWrites, EpisodeTextsAreWrittenOnlyOverTheTextTheirTypingBeganFrom) {
    const auto project = make_project();
    // This check gets a function instead of an id, so it can make episodes itself; the other two
    // work on one episode made for them.
    expect_the_store_decides(kEpisodeTexts, [&] { return make_episode(project); });
    expect_each_text_guarded(kEpisodeTexts, make_episode(project),
                             {{"title", "标题"}, {"logline", "梗概"}, {"script", "剧本"}, {"recap", "前情提要"}});
    expect_one_racing_write_lands(kEpisodeTexts, make_episode(project));
}

}  // namespace

}  // namespace velmora
