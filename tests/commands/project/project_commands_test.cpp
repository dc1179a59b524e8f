/*
 * Runs the project commands by name through the fixture and checks the JSON they return, the
 * errors they give and the rows they leave. Tests build rows with the make_ and insert_ helpers,
 * overwrite times by SQL where order or change matters, then read back through project_get,
 * project_list or project_cover_video. The helper ok expects a result, fails an error with code
 * and detail, and rejected a message about an argument of the wrong shape. The last test hands a
 * table of the project's texts to checks shared with other commands.
 */
#include "commands/common/typed_text_writes.h"
#include "support/production_fixture.h"

namespace velmora {

namespace {
class Projects : public ProductionFixture {};

// Compared as a vector with the keys of an ordered result, so a member that moves fails the test
// just as a missing one does.
const std::vector<std::string> kProjectKeys = {
    "id",           "title",        "title_en",        "genre",      "logline",
    "aspect_ratio", "style_prompt", "negative_prompt", "media_root", "created_at",
    "updated_at",   "archived",     "episode_count",   "asset_count"};

TEST_F(Projects, CreateTrimsTheTitleAndFillsDefaults) {
    // The padding mixes an ideographic space (U+3000) with a plain space and a newline; trimming
    // ASCII blanks alone would leave the first character in place.
    OJson p = ordered("project_create", {{"input", {{"title", "\u3000 星澜 \n"}}}});
    EXPECT_EQ(keys(p), kProjectKeys);
    EXPECT_EQ(p["title"], "星澜");
    EXPECT_EQ(p["title_en"], nullptr);
    EXPECT_EQ(p["genre"], nullptr);
    EXPECT_EQ(p["logline"], nullptr);
    EXPECT_EQ(p["aspect_ratio"], "9:16");
    EXPECT_EQ(p["style_prompt"], "");
    EXPECT_EQ(p["negative_prompt"], "");
    // The root is the project's id rather than its title, so projects of the same title do not
    // share one.
    EXPECT_EQ(p["media_root"], p["id"]);
    EXPECT_EQ(p["created_at"], p["updated_at"]);
    EXPECT_EQ(p["archived"], 0);
    EXPECT_EQ(p["episode_count"], 0);
    EXPECT_EQ(p["asset_count"], 0);
    // Dumping and parsing again turns the ordered object into the plain type that ok returns; this
    // check is about values, not member order.
    EXPECT_EQ(ok("project_get", {{"id", p["id"]}}), Json::parse(p.dump()));
}

TEST_F(Projects, CreateKeepsGivenMembersAsTheyAre) {
    // A default stands in for an absent member, not for an empty one: aspect_ratio "" stays "" and
    // does not become "9:16". Blanks around texts other than the title are kept.
    Json p = ok("project_create", {{"input",
                                    {{"title", "T"},
                                     {"title_en", " En "},
                                     {"genre", ""},
                                     {"aspect_ratio", ""},
                                     {"style_prompt", " noir "},
                                     {"negative_prompt", "blur"}}}});
    EXPECT_EQ(p["title_en"], " En ");
    EXPECT_EQ(p["genre"], "");
    EXPECT_EQ(p["aspect_ratio"], "");
    EXPECT_EQ(p["style_prompt"], " noir ");
    EXPECT_EQ(p["negative_prompt"], "blur");
}

TEST_F(Projects, BadInputIsRefusedAndWritesNothing) {
    // Each of these is empty once trimmed, so the title check has to come after the trimming.
    for (const char* title : {"", "   ", "\u3000\t"}) {
        EXPECT_EQ(fails("project_create", {{"input", {{"title", title}}}}),
                  (Json{{"code", "E_PARAM"}, {"detail", "title is required"}}));
    }
    EXPECT_EQ(rejected("project_create", {{"input", nullptr}}),
              "invalid args `input` for command `project_create`: invalid type: null, expected struct ProjectCreate");
    // The flag is read back as the integer 1 but must be sent as a boolean; the integer is not
    // converted.
    EXPECT_EQ(rejected("project_archive", {{"id", "x"}, {"archived", 1}}),
              "invalid args `archived` for command `project_archive`: invalid type: integer `1`, expected a boolean");
    // Covers the refused titles and the rejected calls above together: none of them left a row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM project"), 0);
}

TEST_F(Projects, ListOrdersByLastChangeAndHidesArchived) {
    const auto a = make_project({{"title", "A"}});
    const auto b = make_project({{"title", "B"}});
    const auto c = make_project({{"title", "C"}});
    // Creations in quick succession may share a time, so the times are set by hand: a 300, b 100,
    // c 200, which lists as a, c, b.
    exec("UPDATE project SET updated_at = CASE id WHEN ? THEN 300 WHEN ? THEN 100 ELSE 200 END", {a, b});
    auto ids = [&](const Json& list) {
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(p["id"]);
        return out;
    };
    EXPECT_EQ(ids(ok("project_list")), (std::vector<std::string>{a, c, b}));

    ok("project_archive", {{"id", c}, {"archived", true}});
    // Puts c last whatever archiving did to its time; the full list below is then a (300), b
    // (100), c (50).
    exec("UPDATE project SET updated_at = 50 WHERE id = ?", {c});
    EXPECT_EQ(ids(ok("project_list")), (std::vector<std::string>{a, b}));
    EXPECT_EQ(ids(ok("project_list", {{"includeArchived", false}})), (std::vector<std::string>{a, b}));
    // Null counts as not given, and both mean false.
    EXPECT_EQ(ids(ok("project_list", {{"includeArchived", nullptr}})), (std::vector<std::string>{a, b}));
    EXPECT_EQ(ids(ok("project_list", {{"includeArchived", true}})), (std::vector<std::string>{a, b, c}));
    // Archiving hides a project from the default list, but it can still be fetched by id.
    EXPECT_EQ(ok("project_get", {{"id", c}})["archived"], 1);
}

TEST_F(Projects, CountsEpisodesAndAssetsOfEveryKind) {
    const auto p = make_project();
    const auto other = make_project();
    make_episode(p);
    make_episode(p);
    // An episode of another project, so that a count not limited to its own project would give 3
    // instead of 2.
    make_episode(other);
    make_asset(p, "character", "Lin");
    make_asset(p, "voice", "Narrator");
    make_asset(p, "prop", "Sword");
    Json got = ok("project_get", {{"id", p}});
    EXPECT_EQ(got["episode_count"], 2);
    EXPECT_EQ(got["asset_count"], 3);
    // A listed project must equal the one fetched singly, counts included.
    for (const auto& listed : ok("project_list"))
        if (listed["id"] == p) EXPECT_EQ(listed, got);
}

TEST_F(Projects, UpdatePatchesOnlyGivenMembers) {
    const auto id = make_project({{"title", "Old"}, {"genre", "drama"}, {"logline", "line"}});
    // A time far in the past makes any later write by the clock visibly greater, without waiting.
    exec("UPDATE project SET updated_at = 1 WHERE id = ?", {id});
    Json before = ok("project_get", {{"id", id}});

    // An empty patch still counts as a change and moves updated_at; the time is then set back to 1
    // so that the other members can be compared in one go.
    Json same = ok("project_update", {{"id", id}, {"patch", Json::object()}});
    EXPECT_GT(same["updated_at"].get<int64_t>(), 1);
    same["updated_at"] = 1;
    EXPECT_EQ(same, before);

    // Null leaves a member as it was, so genre stays "drama", while an empty string is written.
    // That holds for the title too, although project_create refuses an empty one.
    Json changed = ok("project_update", {{"id", id}, {"patch", {{"title", ""}, {"genre", nullptr}, {"logline", ""}}}});
    EXPECT_EQ(changed["title"], "");
    EXPECT_EQ(changed["genre"], "drama");
    EXPECT_EQ(changed["logline"], "");

    EXPECT_EQ(fails("project_update", {{"id", "nope"}, {"patch", {{"title", "x"}}}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "project"}}));
    EXPECT_EQ(fails("project_get", {{"id", "nope"}}), (Json{{"code", "E_NOT_FOUND"}, {"detail", "project"}}));
}

TEST_F(Projects, ArchiveTogglesAsOftenAsAsked) {
    const auto id = make_project();
    // Takes in both changes and both repeats: setting the state a project already has is no error.
    for (bool archived : {true, true, false, false}) {
        EXPECT_EQ(ok("project_archive", {{"id", id}, {"archived", archived}}), nullptr);
        EXPECT_EQ(ok("project_get", {{"id", id}})["archived"], archived ? 1 : 0);
    }
    EXPECT_EQ(fails("project_archive", {{"id", "nope"}, {"archived", true}}),
              (Json{{"code", "E_NOT_FOUND"}, {"detail", "project"}}));
}

// Takes are added so that each step lets one more rule decide: later episode, later shot, newest
// video file, and finally the selected take.
TEST_F(Projects, CoverVideoPrefersLastEpisodeLastShotAndSelectedTake) {
    const auto p = make_project();
    EXPECT_EQ(ok("project_cover_video", {{"projectId", p}}), nullptr);

    const auto e1 = make_episode(p);
    const auto e2 = make_episode(p);
    const auto s1 = make_shot(e1);
    const auto s2a = make_shot(e2);
    const auto s2b = make_shot(e2);
    // This task names s1, yet takes of other shots use it below; the cover follows the take's
    // shot, not the task's.
    const auto t = insert_task("video", "shot", s1, "{}", 1);

    // Images of asset tasks never count.
    const auto image_task = insert_task("image", "asset", "a", "{}", 1);
    // Named like a video and newer than every take below, but without a shot.
    insert_take(std::nullopt, image_task, "img/late.mp4", 900);
    EXPECT_EQ(ok("project_cover_video", {{"projectId", p}}), nullptr);

    insert_take(s1, t, "ep1/newest.mp4", 800);
    EXPECT_EQ(ok("project_cover_video", {{"projectId", p}}), "ep1/newest.mp4");

    // Time 100 against 800: the later episode wins over the newer take.
    insert_take(s2a, t, "ep2/first-shot.mp4", 100);
    EXPECT_EQ(ok("project_cover_video", {{"projectId", p}}), "ep2/first-shot.mp4");

    // Three takes of the last shot: the newest, at 400, is an image and is passed over, so the one
    // at 300 wins. The capital extension matters further down, where this take must still count as
    // a video.
    const auto older = insert_take(s2b, t, "ep2/older.MP4", 200);
    insert_take(s2b, t, "ep2/newer.mp4", 300);
    insert_take(s2b, t, "ep2/newest.png", 400);
    EXPECT_EQ(ok("project_cover_video", {{"projectId", p}}), "ep2/newer.mp4");

    // The choice outweighs time: 200 is now preferred to 300.
    ok("take_select", {{"shotId", s2b}, {"takeId", older}});
    EXPECT_EQ(ok("project_cover_video", {{"projectId", p}}), "ep2/older.MP4");
    EXPECT_EQ(ok("project_cover_video", {{"projectId", "unknown"}}), nullptr);
}

// Each member is paired with the Chinese word for it, and the query reads the whole row by id.
const TypedTextCommand kProjectTexts = {
    "project_update", "项目", {"title", "标题"}, {"logline", "梗概"}, "SELECT * FROM project WHERE id=?"};

TEST_F(TypedTextWrites, ProjectTextsAreWrittenOnlyOverTheTextTheirTypingBeganFrom) {
    // Takes a function that makes projects, where the two checks below get the id of one fresh
    // project.
    expect_the_store_decides(kProjectTexts, [&] { return make_project(); });
    // Names six text members, while the table above carries two.
    expect_each_text_guarded(kProjectTexts, make_project(),
                             {{"title", "标题"},
                              {"title_en", "英文标题"},
                              {"genre", "题材"},
                              {"logline", "梗概"},
                              {"style_prompt", "风格描述"},
                              {"negative_prompt", "反向提示词"}});
    expect_one_racing_write_lands(kProjectTexts, make_project());
}

}  // namespace

}  // namespace velmora
