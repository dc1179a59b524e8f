/*
 * Runs the shot and take commands by name and checks numbering, picked assets, takes, text
 * conflicts and deletion. Every test of the Shots fixture starts with its own project and episode
 * and adds shots, assets, tasks and takes to them. Commands that change a shot are checked through
 * the view they return or through shot_list; shot_update with an empty patch serves as the way to
 * read a single shot. The final test passes a table of the shot's texts to the shared checks for
 * typed text.
 */
#include "commands/common/typed_text_writes.h"
#include "support/production_fixture.h"

#include <fstream>
#include <future>

namespace velmora {

namespace {
// GoogleTest builds a new object for each test, so the two rows made here are never carried from
// one test to the next.
class Shots : public ProductionFixture {
protected:
    std::string project = make_project();
    // Must stay below project: members are initialised in the order they are declared, and this
    // one uses the project's id.
    std::string episode = make_episode(project);

    // Keeps the order of the list, so comparing the result checks order as well as content. Pass
    // "asset_id" for picks, which have no id of their own.
    std::vector<std::string> ids(const Json& list, const char* member = "id") {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e[member]);
        return out;
    }
};

// Order counts here, since it is compared with the keys of an ordered view.
const std::vector<std::string> kShotViewKeys = {
    "id",       "episode_id", "scene_no",         "shot_no", "order_key",  "duration_s",      "action_prompt",
    "dialogue", "gen_mode",   "selected_take_id", "assets",  "take_count", "last_task_status"};

TEST_F(Shots, FirstShotOfAnEpisode) {
    OJson s = ordered("shot_create", {{"episodeId", episode}});
    EXPECT_EQ(keys(s), kShotViewKeys);
    EXPECT_EQ(s["episode_id"], episode);
    EXPECT_EQ(s["scene_no"], 1);
    EXPECT_EQ(s["shot_no"], 1);
    // The shot number padded with zeros to six digits, so that comparing the keys as text gives
    // the order of the numbers.
    EXPECT_EQ(s["order_key"], "000001");
    EXPECT_EQ(s["duration_s"], 10);
    EXPECT_EQ(s["action_prompt"], "");
    EXPECT_EQ(s["dialogue"], nullptr);
    EXPECT_EQ(s["gen_mode"], "multimodal");
    EXPECT_EQ(s["selected_take_id"], nullptr);
    EXPECT_EQ(s["assets"], OJson::array());
    EXPECT_EQ(s["take_count"], 0);
    EXPECT_EQ(s["last_task_status"], nullptr);
    EXPECT_EQ(ok("shot_create", {{"episodeId", episode}, {"sceneNo", 7}})["scene_no"], 7);
    // Null is the same as no scene: the shot joins scene 7, the highest so far, and does not fall
    // back to 1.
    EXPECT_EQ(ok("shot_create", {{"episodeId", episode}, {"sceneNo", nullptr}})["scene_no"], 7);
    // An unknown episode comes back as a database error, unlike an unknown shot in shot_update,
    // which is E_NOT_FOUND.
    EXPECT_EQ(fails("shot_create", {{"episodeId", "missing"}})["code"], "E_DB");
}

TEST_F(Shots, NewShotJoinsTheHighestScene) {
    // Scene 2 is created last, so the result 3 shows that the highest scene is taken and not the
    // latest.
    for (int scene : {1, 3, 2}) ok("shot_create", {{"episodeId", episode}, {"sceneNo", scene}});
    EXPECT_EQ(ok("shot_create", {{"episodeId", episode}})["scene_no"], 3);
    EXPECT_EQ(ok("shot_create", {{"episodeId", episode}, {"sceneNo", 1}})["scene_no"], 1);
}

TEST_F(Shots, NumbersAreNeverRenumbered) {
    // The next number is one above the highest left. Of shots 1, 2, 3, deleting 2 leaves a gap and
    // gives 4; deleting 3 leaves 2 as the highest, so 3 is given again.
    struct Case {
        int delete_no;
        int64_t next_no;
    } cases[] = {{2, 4}, {3, 3}};
    for (const auto& c : cases) {
        // A new episode for each case, because numbers count up within an episode.
        const auto e = make_episode(project);
        std::vector<std::string> made = {make_shot(e), make_shot(e), make_shot(e)};
        // delete_no is a shot number and starts at 1, hence the step down to an index.
        ok("shot_delete", {{"id", made[c.delete_no - 1]}});
        Json next = ok("shot_create", {{"episodeId", e}});
        EXPECT_EQ(next["shot_no"], c.next_no);
        // For 4 this builds five zeros and the digit, "000004".
        EXPECT_EQ(next["order_key"],
                  std::string(6 - std::to_string(c.next_no).size(), '0') + std::to_string(c.next_no));
    }
}

TEST_F(Shots, ConcurrentCreationsGetDistinctNumbers) {
    // Twelve threads ask for a number in the same episode at once; two that read the same highest
    // number would collide.
    std::vector<std::future<Outcome>> calls;
    for (int i = 0; i < 12; ++i)
        calls.push_back(std::async(std::launch::async, [&] {
            // Calls the dispatcher directly and returns the outcome, leaving the checks to the
            // main thread.
            return dispatcher->run("shot_create", {{"episodeId", episode}});
        }));
    // get waits for its call, so all twelve have ended before the list is read.
    for (auto& c : calls) EXPECT_EQ(c.get().kind, Outcome::Kind::Resolved);
    std::vector<int64_t> numbers;
    for (const auto& s : ok("shot_list", {{"episodeId", episode}})) numbers.push_back(s["shot_no"]);
    // Neither a gap nor a repeat is accepted, and the list has to come in the order of the
    // numbers.
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(Shots, ViewsListPicksByKindThenPickOrderWithCountsAndLastStatus) {
    const auto shot = make_shot(episode);
    const auto prop = make_asset(project, "prop", "Sword");
    const auto voice = make_asset(project, "voice", "Narrator");
    const auto hero = make_asset(project, "character", "Hero");
    const auto hall = make_asset(project, "scene", "Hall");
    const auto villain = make_asset(project, "character", "Villain");
    // Picked as prop, voice, hero, hall, villain; the view groups them as characters, scene, prop,
    // voice. Hero precedes Villain because it was picked first, so the order of picking has to be
    // stored.
    ok("shot_set_assets", {{"shotId", shot},
                           {"picks",
                            {{{"asset_id", prop}},
                             {{"asset_id", voice}},
                             {{"asset_id", hero}},
                             {{"asset_id", hall}},
                             {{"asset_id", villain}, {"variant_key", "night"}}}}});
    // Inserted out of time order: the latest of this shot's tasks is the one at 300, neither the
    // first nor the last inserted. The task at 900 belongs to another shot and must not show.
    const auto old_task = insert_task("video", "shot", shot, "{}", 100, "succeeded");
    insert_task("video", "shot", shot, "{}", 300, "canceled");
    insert_task("video", "shot", shot, "{}", 200, "failed");
    insert_task("video", "shot", "another", "{}", 900, "polling");
    // Three takes from one task, so take_count must count takes and not tasks.
    for (int i = 0; i < 3; ++i) insert_take(shot, old_task, "t.mp4", i);

    OJson view = ordered("shot_list", {{"episodeId", episode}})[0];
    EXPECT_EQ(ids(view["assets"], "asset_id"), (std::vector<std::string>{hero, villain, hall, prop, voice}));
    EXPECT_EQ(keys(view["assets"][0]),
              (std::vector<std::string>{"shot_id", "asset_id", "asset_version", "variant_key", "name", "kind"}));
    EXPECT_EQ(view["assets"][0]["variant_key"], nullptr);
    EXPECT_EQ(view["assets"][1]["variant_key"], "night");
    EXPECT_EQ(view["assets"][1]["name"], "Villain");
    EXPECT_EQ(view["assets"][1]["kind"], "character");
    EXPECT_EQ(view["take_count"], 3);
    EXPECT_EQ(view["last_task_status"], "canceled");
}

// The list and the single view must agree on picks, counts and status, so the shots differ: the
// first is bare, the second has two picks, the third a failed task and a take, the fourth one
// pick. A row attached to the wrong shot would show.
TEST_F(Shots, ListedViewsEqualSingleViews) {
    std::vector<std::string> shots;
    for (int i = 0; i < 4; ++i) shots.push_back(make_shot(episode));
    const auto other_episode_shot = make_shot(make_episode(project));
    const auto a = make_asset(project, "scene", "Hall");
    const auto b = make_asset(project, "character", "Lin");
    ok("shot_set_assets", {{"shotId", shots[1]}, {"picks", {{{"asset_id", a}}, {{"asset_id", b}}}}});
    ok("shot_set_assets", {{"shotId", shots[3]}, {"picks", {{{"asset_id", a}}}}});
    // Shares an asset and a task with the listed shots but lies in another episode, so its pick
    // and take must not leak into their views.
    ok("shot_set_assets", {{"shotId", other_episode_shot}, {"picks", {{{"asset_id", b}}}}});
    const auto t = insert_task("video", "shot", shots[2], "{}", 5, "failed");
    insert_take(shots[2], t, "x.mp4", 1);
    insert_take(other_episode_shot, t, "y.mp4", 1);

    Json list = ok("shot_list", {{"episodeId", episode}});
    // Asserted, not expected: the loop below indexes the list by the positions in shots.
    ASSERT_EQ(ids(list), shots);
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_EQ(list[i], ok("shot_update", {{"id", shots[i]}, {"patch", Json::object()}})) << i;
    // An unknown episode gives an empty list, not an error.
    EXPECT_EQ(ok("shot_list", {{"episodeId", "unknown"}}), Json::array());
}

TEST_F(Shots, UpdatePatchesGivenMembers) {
    const auto first = make_shot(episode);
    const auto second = make_shot(episode);
    // The cases run in order on one shot and build on each other: null leaves the dialogue set
    // just before, and the empty patch still finds the "runs" written two cases earlier.
    struct Case {
        Json patch;
        const char* member;
        Json expected;
    } cases[] = {
        {{{"dialogue", "你好"}}, "dialogue", "你好"},
        {{{"dialogue", nullptr}}, "dialogue", "你好"},
        {{{"dialogue", ""}}, "dialogue", ""},
        {{{"action_prompt", "runs"}, {"duration_s", 4}}, "duration_s", 4},
        {{{"gen_mode", "anything"}}, "gen_mode", "anything"},
        {Json::object(), "action_prompt", "runs"},
        {{{"scene_no", 9}}, "scene_no", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ok("shot_update", {{"id", first}, {"patch", c.patch}})[c.member], c.expected) << c.patch.dump();
    // The first shot is now in scene 9 and the second still in scene 1, yet the order holds: the
    // list does not sort by scene.
    EXPECT_EQ(ids(ok("shot_list", {{"episodeId", episode}})), (std::vector<std::string>{first, second}));

    EXPECT_EQ(fails("shot_update", {{"id", "nope"}, {"patch", Json::object()}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "shot"}}));
    EXPECT_EQ(rejected("shot_update", {{"id", first}, {"patch", {{"scene_no", 1.5}}}}),
              "invalid args `patch` for command `shot_update`: invalid type: floating point `1.5`, expected i64");
}

// A save that names the texts its typing began from never replaces a text stored elsewhere since.
TEST_F(Shots, AWriteBasedOnOlderTextsLeavesATextStoredSinceAlone) {
    // A sent text is written when the stored one equals either its basedOn text or the new text
    // itself. With "代理的" stored, "旧" as the base and "我的" sent, neither holds, so the call is
    // refused and "代理的" stays. A missing dialogue compares as "", and a changed text that is not
    // in the patch does not stop the others.
    struct Case {
        const char* what;
        Json stored, based_on, patch;
        const char* conflict;  // nullptr: written
        Json after;
    } cases[] = {
        {"unchanged since",
         {{"action_prompt", "旧"}},
         {{"action_prompt", "旧"}},
         {{"action_prompt", "我的"}},
         nullptr,
         {{"action_prompt", "我的"}}},
        {"changed by an agent",
         {{"action_prompt", "代理的"}},
         {{"action_prompt", "旧"}},
         {{"action_prompt", "我的"}},
         "镜头的动作已在别处修改，未覆盖",
         {{"action_prompt", "代理的"}}},
        {"already what is sent",
         {{"action_prompt", "我的"}},
         {{"action_prompt", "旧"}},
         {{"action_prompt", "我的"}},
         nullptr,
         {{"action_prompt", "我的"}}},
        {"no dialogue stored reads as empty",
         {{"dialogue", nullptr}},
         {{"dialogue", ""}},
         {{"dialogue", "到站了"}},
         nullptr,
         {{"dialogue", "到站了"}}},
        {"dialogue changed by an agent",
         {{"dialogue", "代理的"}},
         {{"dialogue", ""}},
         {{"dialogue", "到站了"}},
         "镜头的台词已在别处修改，未覆盖",
         {{"dialogue", "代理的"}}},
        {"a field not sent may have changed",
         {{"dialogue", "代理的"}},
         {{"dialogue", ""}},
         {{"action_prompt", "我的"}},
         nullptr,
         {{"action_prompt", "我的"}, {"dialogue", "代理的"}}},
    };
    for (const auto& c : cases) {
        const auto shot = make_shot(episode);
        // Without basedOn the write is unconditional, which lets this stand for the change made
        // elsewhere. In the case with a null dialogue it writes nothing, and the new shot's
        // dialogue is null already.
        ok("shot_update", {{"id", shot}, {"patch", c.stored}});
        const Json call = {{"id", shot}, {"patch", c.patch}, {"basedOn", c.based_on}};
        if (c.conflict)
            EXPECT_EQ(fails("shot_update", call), (Json{{"code", "E_TEXT_CHANGED"}, {"detail", c.conflict}})) << c.what;
        else ok("shot_update", call);
        // Reads the shot again after both outcomes, so a refused call that had still written would
        // be caught.
        const Json stored = ok("shot_update", {{"id", shot}, {"patch", Json::object()}});
        for (const auto& [member, text] : c.after.items()) EXPECT_EQ(stored[member], text) << c.what;
    }
    // With no text to compare, the unknown shot is still reported.
    EXPECT_EQ(fails("shot_update", {{"id", "nope"}, {"patch", Json::object()}, {"basedOn", Json::object()}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "shot"}}));
}

TEST_F(Shots, DeleteRemovesRowsButKeepsFiles) {
    const auto shot = make_shot(episode);
    const auto kept = make_shot(episode);
    ok("shot_set_assets", {{"shotId", shot}, {"picks", {{{"asset_id", make_asset(project, "prop", "Cup")}}}}});
    const auto task = insert_task("video", "shot", shot, "{}", 1);
    // A real file under the media root, at the path the take names, so that its survival can be
    // checked on disk.
    const auto file = states.app->media_store->root() / "take.mp4";
    std::ofstream(file) << "video";
    insert_take(shot, task, "take.mp4", 1);

    EXPECT_EQ(ok("shot_delete", {{"id", shot}}), nullptr);
    EXPECT_EQ(ids(ok("shot_list", {{"episodeId", episode}})), (std::vector<std::string>{kept}));
    // Takes and picks go with the shot, while its task stays, as the count of 1 below shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM take"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM shot_asset"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gen_task"), 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    // Deleting an unknown shot is no error, whereas updating one is.
    EXPECT_EQ(ok("shot_delete", {{"id", "unknown"}}), nullptr);
}

TEST_F(Shots, PicksPinTheHeadVersionWhenSaved) {
    const auto shot = make_shot(episode);
    const auto asset = make_asset(project, "character", "Lin");
    // A new asset has version 1, so this first change makes version 2 the head.
    ok("asset_update", {{"id", asset}, {"patch", {{"desc_prompt", "v2"}}}});
    // Saves the same pick anew on every call and returns it as stored; calling it is what moves
    // the pin.
    auto pinned = [&] {
        return ok("shot_set_assets",
                  {{"shotId", shot}, {"picks", {{{"asset_id", asset}, {"variant_key", "red"}}}}})["assets"][0];
    };
    EXPECT_EQ(pinned()["asset_version"], 2);
    ok("asset_update", {{"id", asset}, {"patch", {{"desc_prompt", "v3"}}}});
    // The asset is at version 3 by now, but the saved pick keeps 2 until the picks are saved
    // again.
    EXPECT_EQ(ok("shot_list", {{"episodeId", episode}})[0]["assets"][0]["asset_version"], 2);
    Json again = pinned();
    EXPECT_EQ(again["asset_version"], 3);
    EXPECT_EQ(again["variant_key"], "red");
    // An empty list is a valid save and removes the picks.
    EXPECT_EQ(ok("shot_set_assets", {{"shotId", shot}, {"picks", Json::array()}})["assets"], Json::array());
}

TEST_F(Shots, FailedPickSavesKeepTheEarlierPicks) {
    const auto shot = make_shot(episode);
    const auto a = make_asset(project, "character", "A");
    const auto b = make_asset(project, "scene", "B");
    ok("shot_set_assets", {{"shotId", shot}, {"picks", {{{"asset_id", a}}}}});
    // In the first case b is good and comes before the missing asset, so a save that wrote picks
    // one by one without undoing them would leave b behind. Picking one asset twice is refused by
    // the database. An unknown shot gives E_DB when there are picks to insert and E_NOT_FOUND when
    // there are none.
    struct Case {
        std::string shot_id;
        Json picks;
        Json error;  // code, or the whole error
    } cases[] = {
        {shot, {{{"asset_id", b}}, {{"asset_id", "missing"}}}, {{"code", "E_NOT_FOUND"}, {"detail", "row not found"}}},
        {shot, {{{"asset_id", b}}, {{"asset_id", b}}}, "E_DB"},
        {"unknown-shot", {{{"asset_id", b}}}, "E_DB"},
        {"unknown-shot", Json::array(), {{"code", "E_NOT_FOUND"}, {"detail", "shot"}}},
    };
    for (const auto& c : cases) {
        Json error = fails("shot_set_assets", {{"shotId", c.shot_id}, {"picks", c.picks}});
        if (c.error.is_string()) EXPECT_EQ(error["code"], c.error) << c.picks.dump();
        else EXPECT_EQ(error, c.error) << c.picks.dump();
        // Reads the first shot in every case, including those that named another one: its pick
        // must still be a.
        EXPECT_EQ(ids(ok("shot_list", {{"episodeId", episode}})[0]["assets"], "asset_id"),
                  (std::vector<std::string>{a}));
    }
    EXPECT_EQ(rejected("shot_set_assets", {{"shotId", shot}, {"picks", {{{"variant_key", "x"}}}}}),
              "invalid args `picks` for command `shot_set_assets`: missing field `asset_id`");
}

TEST_F(Shots, TakesListNewestFirstAndOnlyOwnTakesCanBeSelected) {
    const auto shot = make_shot(episode);
    const auto other = make_shot(episode);
    const auto task = insert_task("video", "shot", shot, "{}", 1);
    const auto older = insert_take(shot, task, "a.mp4", 10);
    const auto newer = insert_take(shot, task, "b.mp4", 20);
    // The newest take of the three and of the same task, but of another shot; it may neither be
    // listed nor selected for the first.
    const auto foreign = insert_take(other, task, "c.mp4", 30);

    OJson takes = ordered("take_list", {{"shotId", shot}});
    // ids takes the plain JSON type, hence the way through text.
    EXPECT_EQ(ids(Json::parse(takes.dump())), (std::vector<std::string>{newer, older}));
    EXPECT_EQ(keys(takes[0]), (std::vector<std::string>{"id", "shot_id", "task_id", "file_path", "thumb_path",
                                                        "duration_s", "sha256", "created_at"}));
    EXPECT_EQ(ok("take_list", {{"shotId", "unknown"}}), Json::array());

    auto selected = [&] { return ok("shot_update", {{"id", shot}, {"patch", Json::object()}})["selected_take_id"]; };
    EXPECT_EQ(ok("take_select", {{"shotId", shot}, {"takeId", older}}), nullptr);
    EXPECT_EQ(selected(), older);
    // A take of another shot gets the same answer as one that does not exist, and the earlier
    // selection stands.
    for (const std::string& bad : {foreign, std::string("missing")}) {
        EXPECT_EQ(fails("take_select", {{"shotId", shot}, {"takeId", bad}}),
                  (Json{{"code", "E_NOT_FOUND"}, {"detail", "take"}}));
        EXPECT_EQ(selected(), older);
    }
    // Leaving takeId out clears the selection.
    EXPECT_EQ(ok("take_select", {{"shotId", shot}}), nullptr);
    EXPECT_EQ(selected(), nullptr);
    // Clearing names no take to look up, and an unknown shot is then no error.
    EXPECT_EQ(ok("take_select", {{"shotId", "unknown"}, {"takeId", nullptr}}), nullptr);
}

// The Chinese words are those found in the conflict details above: "镜头" for the shot, "动作" and
// "台词" for its texts.
const TypedTextCommand kShotTexts = {
    "shot_update", "镜头", {"action_prompt", "动作"}, {"dialogue", "台词"}, "SELECT * FROM shot WHERE id=?"};

TEST_F(TypedTextWrites, ShotTextsAreWrittenOnlyOverTheTextTheirTypingBeganFrom) {
    // One episode serves all shots made here, since the checks concern the shot's own texts.
    const auto episode = make_episode(make_project());
    expect_the_store_decides(kShotTexts, [&] { return make_shot(episode); });
    // Gets a fresh shot, so that nothing written by the check above is in its texts.
    expect_one_racing_write_lands(kShotTexts, make_shot(episode));
}

}  // namespace

}  // namespace velmora
